import type { CodeValue } from "./authenticator";
import { base32Encode } from "./base32";
import { parseGoogleExport, type ExportBatch, type ImportedAccount } from "./google-export";
import { buildOtpauthUri, parseOtpauth, startsWithOtpauth } from "./otpauth";
import { TotpError, totpMessages } from "./totp-error";

export interface CodeImport {
  accounts: ImportedAccount[];
  skipped: number;
  /** The last export link's batch; absent when the text held none. */
  batch?: ExportBatch;
}

const exportLine = /^otpauth-migration:/iu;

/** Reads pasted or scanned text, one key, link or export link a line; all or nothing. */
export function parseCodeImport(text: string): CodeImport {
  const lines = text
    .split(/\r?\n/u)
    .map((line) => line.trim())
    .filter((line) => line !== "");
  if (lines.length === 0) throw new TotpError(totpMessages.nothingToAdd);
  const result: CodeImport = { accounts: [], skipped: 0 };
  for (const line of lines) {
    if (exportLine.test(line)) {
      const exported = parseGoogleExport(line);
      // One by one: an export link may hold more accounts than an argument list can.
      for (const account of exported.accounts) result.accounts.push(account);
      result.skipped += exported.skipped;
      result.batch = exported.batch;
      continue;
    }
    const key = parseOtpauth(line);
    const uri = startsWithOtpauth(line) ? line : buildOtpauthUri(base32Encode(key.secret));
    result.accounts.push({ issuer: key.issuer, account: key.account, uri });
  }
  return result;
}

/** The identity of a code for duplicate checks: the base32 of its decoded secret. */
export function normalisedSecret(totp: string): string | undefined {
  try {
    return base32Encode(parseOtpauth(totp).secret);
  } catch {
    return undefined;
  }
}

/** What duplicate checks need of a vault item. */
export interface ItemWithCode {
  value: CodeValue;
  error?: string;
}

export function splitDuplicates(
  accounts: readonly ImportedAccount[],
  items: Iterable<ItemWithCode>,
): { fresh: ImportedAccount[]; dupes: ImportedAccount[] } {
  const known = new Set<string>();
  for (const item of items) {
    if (item.error === "unreadable" || typeof item.value.totp !== "string") continue;
    const secret = normalisedSecret(item.value.totp);
    if (secret !== undefined) known.add(secret);
  }
  const fresh: ImportedAccount[] = [];
  const dupes: ImportedAccount[] = [];
  for (const account of accounts) {
    const secret = normalisedSecret(account.uri);
    if (secret !== undefined && known.has(secret)) {
      dupes.push(account);
    } else {
      fresh.push(account);
      if (secret !== undefined) known.add(secret);
    }
  }
  return { fresh, dupes };
}
