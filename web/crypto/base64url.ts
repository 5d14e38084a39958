// Unpadded base64url (RFC 4648 section 5) through libsodium's URL-safe no-padding variant, decoded
// strictly: only the 64 URL-safe characters, nothing ignored, the whole text consumed, no length of
// 4n+1, zero unused bits in the last character. Every refusal is BAD_ENCODING.
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { sodiumReady, type Sodium } from "./sodium";

const URL_SAFE_TEXT = /^[A-Za-z0-9_-]*$/;

/** Encodes with a ready libsodium; for code that already waited for it. */
export function encodeBase64Url(sodium: Sodium, bytes: Uint8Array): string {
  if (bytes.length === 0) return "";
  return sodium.to_base64(bytes, sodium.base64_variants.URLSAFE_NO_PADDING);
}

/** Decodes with a ready libsodium; throws BAD_ENCODING for anything but strict unpadded base64url. */
export function decodeBase64Url(sodium: Sodium, text: unknown): Uint8Array {
  if (typeof text !== "string" || !URL_SAFE_TEXT.test(text) || text.length % 4 === 1) {
    throw new CryptoError("BAD_ENCODING", CRYPTO_MESSAGES.badEncoding);
  }
  if (text.length === 0) return new Uint8Array(0);
  try {
    return sodium.from_base64(text, sodium.base64_variants.URLSAFE_NO_PADDING);
  } catch {
    // libsodium's own refusals (non-zero unused bits) are plain Errors.
    throw new CryptoError("BAD_ENCODING", CRYPTO_MESSAGES.badEncoding);
  }
}

export async function toBase64Url(bytes: Uint8Array): Promise<string> {
  return encodeBase64Url(await sodiumReady(), bytes);
}

export async function fromBase64Url(text: string): Promise<Uint8Array> {
  return decodeBase64Url(await sodiumReady(), text);
}
