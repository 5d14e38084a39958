import { base32Encode } from "./base32";
import type { OtpAlgorithm } from "./hotp";
import { lenientBase64Decode } from "./lenient-base64";
import { lenientUtf8 } from "./lenient-utf8";
import { buildOtpauthUri } from "./otpauth";
import { readFields, type WireField } from "./protobuf-reader";
import { TotpError, totpMessages } from "./totp-error";

/** One account ready to be stored: its `uri` becomes the item's `totp`. */
export interface ImportedAccount {
  issuer: string;
  account: string;
  uri: string;
}

/** Where one link sits within a multi-part export. */
export interface ExportBatch {
  index: number;
  size: number;
  id: number;
}

export interface GoogleExport {
  accounts: ImportedAccount[];
  skipped: number;
  batch: ExportBatch;
}

const exportPrefix = /^otpauth-migration:\/\//iu;

/** Reads a Google Authenticator "otpauth-migration://" link holding one or more accounts. */
export function parseGoogleExport(text: string): GoogleExport {
  const trimmed = text.trim();
  if (!exportPrefix.test(trimmed)) throw new TotpError(totpMessages.notExport);
  const raw = /[?&]data=([^&#]*)/u.exec(trimmed)?.[1];
  if (raw === undefined || raw === "") throw new TotpError(totpMessages.noData);
  try {
    const payload = lenientBase64Decode(decodeURIComponent(raw.replace(/\+/gu, "%2B")));
    if (payload === null) throw new TotpError(totpMessages.damaged);
    return readPayload(payload);
  } catch (error) {
    // Every way the payload can fail to read (bad escapes, wire format, text past U+10FFFF)
    // is one message to the user.
    if (error instanceof TotpError) throw error;
    throw new TotpError(totpMessages.damaged);
  }
}

function readPayload(payload: Uint8Array): GoogleExport {
  const accounts: ImportedAccount[] = [];
  let skipped = 0;
  let index: bigint | undefined;
  let size: bigint | undefined;
  let id: bigint | undefined;
  for (const { number, field } of readFields(payload)) {
    if (number === 1n && field.wire === 2) {
      const account = readEntry(readFields(field.bytes));
      if (account === null) skipped++;
      else accounts.push(account);
    } else if (field.wire === 0) {
      if (number === 3n) size ??= field.value;
      else if (number === 4n) index ??= field.value;
      else if (number === 5n) id ??= field.value;
    }
  }
  // These are int32 fields: protobuf writes a negative one as a ten-byte varint.
  const sizeValue = size === undefined ? 0 : int32(size);
  return {
    accounts,
    skipped,
    batch: { index: index === undefined ? 0 : int32(index), size: sizeValue === 0 ? 1 : sizeValue, id: id === undefined ? 0 : int32(id) },
  };
}

const algorithmNames: Record<string, OtpAlgorithm> = { "0": "SHA1", "1": "SHA1", "2": "SHA256", "3": "SHA512" };

/** One account entry, or null when it cannot become a time-based code. */
function readEntry(fields: WireField[]): ImportedAccount | null {
  let secret: Uint8Array | undefined;
  let name = "";
  let issuer = "";
  let algorithm = 1n;
  let digitCount = 1n;
  let type = 2n;
  for (const { number, field } of fields) {
    if (field.wire === 2) {
      if (number === 1n) secret = field.bytes;
      else if (number === 2n) name = lenientUtf8(field.bytes);
      else if (number === 3n) issuer = lenientUtf8(field.bytes);
    } else {
      if (number === 4n) algorithm = field.value;
      else if (number === 5n) digitCount = field.value;
      else if (number === 6n) type = field.value;
    }
  }
  const algorithmName = algorithmNames[algorithm.toString()];
  if (secret === undefined || secret.length === 0 || algorithmName === undefined || type === 1n) return null;
  const account = issuer !== "" && name.startsWith(issuer + ":") ? name.slice(issuer.length + 1).trim() : name;
  const digits = digitCount === 2n ? 8 : 6;
  return { issuer, account, uri: buildOtpauthUri(base32Encode(secret), issuer, account, algorithmName, digits) };
}

function int32(value: bigint): number {
  return Number(BigInt.asIntN(32, value));
}
