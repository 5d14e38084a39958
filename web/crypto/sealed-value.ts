// SealedValue: "v1." + anonymous sealed box (X25519 + XSalsa20-Poly1305) to a public key.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import type { BoxKeyPair } from "./random";
import { sodiumReady } from "./sodium";
import { joinVersioned, splitVersioned } from "./version-tag";

export type SealedValue = string;

export async function sealTo(publicKey: Uint8Array, bytes: Uint8Array): Promise<SealedValue> {
  const sodium = await sodiumReady();
  return joinVersioned(encodeBase64Url(sodium.crypto_box_seal(bytes, publicKey)));
}

export async function openSealed(sealed: unknown, keyPair: BoxKeyPair): Promise<Uint8Array> {
  const sodium = await sodiumReady();
  const parts = splitVersioned(sealed, 2);
  if (!parts) throw new CryptoError("BAD_FORMAT", CRYPTO_MESSAGES.sealedFormat);
  try {
    const box = decodeBase64Url(parts[0]);
    return sodium.crypto_box_seal_open(box, keyPair.publicKey, keyPair.privateKey);
  } catch {
    // An undecodable box counts as a box that does not open.
    throw new CryptoError("UNWRAP_FAILED", CRYPTO_MESSAGES.sealedOpenFailed);
  }
}
