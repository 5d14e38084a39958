// WrappedKey: "v1." + nonce + "." + secret box (XSalsa20-Poly1305) of a key under a wrapping key.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { freshBytes } from "./random";
import { sodiumReady } from "./sodium";
import { joinVersioned, splitVersioned } from "./version-tag";

export type WrappedKey = string;

const SECRETBOX_NONCE_BYTES = 24;

export async function wrapWithKey(key: Uint8Array, wrappingKey: Uint8Array): Promise<WrappedKey> {
  const sodium = await sodiumReady();
  const nonce = freshBytes(SECRETBOX_NONCE_BYTES);
  const box = sodium.crypto_secretbox_easy(key, nonce, wrappingKey);
  return joinVersioned(encodeBase64Url(nonce), encodeBase64Url(box));
}

export async function unwrapWithKey(wrapped: unknown, wrappingKey: Uint8Array): Promise<Uint8Array> {
  const sodium = await sodiumReady();
  const parts = splitVersioned(wrapped, 3);
  if (!parts) throw new CryptoError("BAD_FORMAT", CRYPTO_MESSAGES.wrappedFormat);
  // Decoding failures surface as BAD_ENCODING here, unlike opening a sealed value.
  const nonce = decodeBase64Url(parts[0]);
  const box = decodeBase64Url(parts[1]);
  try {
    return sodium.crypto_secretbox_open_easy(box, nonce, wrappingKey);
  } catch {
    // Tag mismatch, a short box, a nonce or wrapping key of the wrong length: all one failure.
    throw new CryptoError("UNWRAP_FAILED", CRYPTO_MESSAGES.unwrapFailed);
  }
}
