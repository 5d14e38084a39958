// EncryptedJson: "v1." + nonce + "." + XChaCha20-Poly1305-IETF ciphertext of a JSON text, with the
// context text as associated data so a record decrypts only at the place it was written for.
import { openXChaCha20Poly1305 } from "./aead-open";
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { freshBytes } from "./random";
import { sodiumReady, type Sodium } from "./sodium";
import { parseJsonBytes, utf8Encode } from "./utf8";
import { joinVersioned, splitVersioned } from "./version-tag";

export type EncryptedJson = string;
/** The associated-data text that binds an EncryptedJson to its place (an id, "cache:" + key, ...). */
export type EncryptionContext = string;

const AEAD_NONCE_BYTES = 24;

export async function encryptJson(key: Uint8Array, context: EncryptionContext, value: unknown): Promise<EncryptedJson> {
  const sodium = await sodiumReady();
  // The encoder would turn a missing context into "" and a number into its digits.
  if (typeof context !== "string") throw new TypeError("the context must be text");
  const text = JSON.stringify(value) as string | undefined;
  if (text === undefined) throw new TypeError("the value has no JSON form");
  const nonce = freshBytes(AEAD_NONCE_BYTES);
  const ciphertext = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
    utf8Encode(text),
    utf8Encode(context),
    null,
    nonce,
    key,
  );
  return joinVersioned(encodeBase64Url(nonce), encodeBase64Url(ciphertext));
}

export async function decryptJson(key: Uint8Array, context: EncryptionContext, encrypted: unknown): Promise<unknown> {
  return openJsonWith(await sodiumReady(), key, context, encrypted);
}

/** A synchronous `decryptJson` with the library already loaded: a caller opening thousands of
 *  records waits for the library once instead of taking a turn of the event loop per record. */
export type JsonOpener = (key: Uint8Array, context: EncryptionContext, encrypted: unknown) => unknown;

export async function jsonOpener(): Promise<JsonOpener> {
  const sodium = await sodiumReady();
  return (key, context, encrypted) => openJsonWith(sodium, key, context, encrypted);
}

function openJsonWith(sodium: Sodium, key: Uint8Array, context: EncryptionContext, encrypted: unknown): unknown {
  const parts = splitVersioned(encrypted, 3);
  if (!parts) throw new CryptoError("BAD_FORMAT", CRYPTO_MESSAGES.itemFormat);
  let plaintext: Uint8Array;
  try {
    if (typeof context !== "string") throw new TypeError("context must be text");
    const nonce = decodeBase64Url(parts[0]);
    plaintext = openXChaCha20Poly1305(sodium, parts[1]!, context, nonce, key);
  } catch {
    throw new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.itemDecryptFailed);
  }
  const parsed = parseJsonBytes(plaintext);
  if (!parsed) throw new CryptoError("CORRUPT_ITEM", CRYPTO_MESSAGES.itemCorrupt);
  return parsed.value;
}
