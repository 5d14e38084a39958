// CanonicalJson: the one text of a JSON value that a signed policy covers. Members sorted by name in
// UTF-16 code-unit order, no white space, numbers in their shortest round-trip form.
import { CRYPTO_MESSAGES, CryptoError, cannotSignMessage, undefinedFieldMessage } from "./errors";

function canonicalNumber(value: number): string {
  if (!Number.isFinite(value)) throw new CryptoError("BAD_INPUT", CRYPTO_MESSAGES.nonFiniteNumber);
  // ECMAScript's number-to-text is the shortest round-trip form, exponent outside [1e-6, 1e21); -0 is "0".
  return String(value);
}

function byCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function canonical(value: unknown): string {
  if (value === null) return "null";
  switch (typeof value) {
    case "boolean":
      return value ? "true" : "false";
    case "string":
      // Well-formed JSON.stringify: \b \t \n \f \r, other controls and lone surrogates as lower-case
      // \u escapes, everything else (non-ASCII, "/") as it is.
      return JSON.stringify(value);
    case "number":
      return canonicalNumber(value);
    case "object": {
      if (Array.isArray(value)) {
        const items: string[] = [];
        for (let i = 0; i < value.length; i++) items.push(canonical(value[i]));
        return `[${items.join(",")}]`;
      }
      const record = value as Record<string, unknown>;
      const members = Object.keys(record)
        .sort(byCodeUnits)
        .map((key) => {
          const member = record[key];
          if (member === undefined) throw new CryptoError("BAD_INPUT", undefinedFieldMessage(key));
          return `${JSON.stringify(key)}:${canonical(member)}`;
        });
      return `{${members.join(",")}}`;
    }
    default:
      throw new CryptoError("BAD_INPUT", cannotSignMessage(typeof value));
  }
}

export function toCanonicalJson(value: unknown): string {
  return canonical(value);
}
