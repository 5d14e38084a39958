// Unpadded base64url (RFC 4648 section 5), libsodium's URL-safe no-padding variant, decoded strictly:
// only the 64 URL-safe characters, nothing ignored, the whole text consumed, no length of 4n+1, zero
// unused bits in the last character. Every refusal is BAD_ENCODING.
import { decodeUrlSafeNoPadding, encodeUrlSafeNoPadding } from "./base64url-codec";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { sodiumReady } from "./sodium";

/** Encodes at once (no library needed). */
export function encodeBase64Url(bytes: Uint8Array): string {
  if (!(bytes instanceof Uint8Array)) throw new TypeError("only bytes can be encoded");
  return encodeUrlSafeNoPadding(bytes);
}

/** Decodes at once; throws BAD_ENCODING for anything but strict unpadded base64url. */
export function decodeBase64Url(text: unknown): Uint8Array {
  if (typeof text !== "string") throw new CryptoError("BAD_ENCODING", CRYPTO_MESSAGES.badEncoding);
  try {
    return decodeUrlSafeNoPadding(text);
  } catch {
    throw new CryptoError("BAD_ENCODING", CRYPTO_MESSAGES.badEncoding);
  }
}

export async function toBase64Url(bytes: Uint8Array): Promise<string> {
  await sodiumReady();
  return encodeBase64Url(bytes);
}

export async function fromBase64Url(text: string): Promise<Uint8Array> {
  await sodiumReady();
  return decodeBase64Url(text);
}
