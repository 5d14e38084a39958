import { base32Decode } from "./base32";
import { otpAlgorithms, type OtpAlgorithm } from "./hotp";
import { percentEncode } from "./percent-encode";
import { TotpError, totpMessages, unknownAlgorithm } from "./totp-error";

/** A readable one-time-code key. */
export interface ParsedKey {
  secret: Uint8Array;
  algorithm: OtpAlgorithm;
  digits: number;
  period: number;
  issuer: string;
  account: string;
}

const otpauthPrefix = /^otpauth:/iu;

export function startsWithOtpauth(text: string): boolean {
  return otpauthPrefix.test(text);
}

/** Reads a bare base32 key or an "otpauth://totp/" link; the first failure ends it. */
export function parseOtpauth(text: string): ParsedKey {
  const trimmed = text.trim();
  if (!startsWithOtpauth(trimmed)) {
    return { secret: base32Decode(trimmed), algorithm: "SHA1", digits: 6, period: 30, issuer: "", account: "" };
  }
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    throw new TotpError(totpMessages.notOtpauth);
  }
  if (url.host.toLowerCase() !== "totp") throw new TotpError(totpMessages.onlyTotp);

  const params = new URLSearchParams(url.search);
  const algorithm = (params.get("algorithm") ?? "SHA1").toUpperCase();
  if (!isAlgorithm(algorithm)) throw unknownAlgorithm(algorithm);

  const digitsText = params.get("digits");
  const digits = digitsText === null ? 6 : Number(digitsText);
  if (digits !== 6 && digits !== 7 && digits !== 8) throw new TotpError(totpMessages.badDigits);

  const periodText = params.get("period");
  const period = periodText === null ? 30 : Number(periodText);
  if (!Number.isInteger(period) || period < 1 || period > 300) throw new TotpError(totpMessages.badPeriod);

  const label = decodeLabel(url.pathname.replace(/^\/+/u, ""));
  const colon = label.indexOf(":");
  const labelIssuer = colon >= 0 ? label.slice(0, colon) : "";
  const labelAccount = colon >= 0 ? label.slice(colon + 1) : label;

  const secret = base32Decode(params.get("secret") ?? "");
  const issuer = params.get("issuer") ?? labelIssuer;
  return { secret, algorithm, digits, period, issuer, account: labelAccount.trim() };
}

function isAlgorithm(name: string): name is OtpAlgorithm {
  return (otpAlgorithms as readonly string[]).includes(name);
}

// A label with broken percent-encoding makes the link unreadable; it is reported like any other
// unreadable link rather than as a bare URIError.
function decodeLabel(raw: string): string {
  try {
    return decodeURIComponent(raw);
  } catch {
    throw new TotpError(totpMessages.notOtpauth);
  }
}

/** Builds the "otpauth://totp/" link stored as an item's key; defaults are left out. */
export function buildOtpauthUri(
  secret: string,
  issuer = "",
  account = "",
  algorithm = "SHA1",
  digits = 6,
  period = 30,
): string {
  const label = issuer !== "" ? `${percentEncode(issuer)}:${percentEncode(account)}` : percentEncode(account);
  const params = [`secret=${percentEncode(secret)}`];
  if (issuer !== "") params.push(`issuer=${percentEncode(issuer)}`);
  if (algorithm !== "SHA1") params.push(`algorithm=${percentEncode(algorithm)}`);
  if (digits !== 6) params.push(`digits=${digits}`);
  if (period !== 30) params.push(`period=${period}`);
  return `otpauth://totp/${label}?${params.join("&")}`;
}
