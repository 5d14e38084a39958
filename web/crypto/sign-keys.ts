// Ed25519 key pairs: fresh ones for devices, and the account's own, derived from the VMK so every
// device of the account holds the same key without ever storing its secret half.
import { ACCOUNT_SIGN_CONTEXT, ACCOUNT_SIGN_SUBKEY_ID } from "./constants";
import { decodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { sodiumReady } from "./sodium";

export interface SignKeyPair {
  publicKey: Uint8Array;
  /** libsodium's 64-byte secret key: the seed followed by the public key. */
  privateKey: Uint8Array;
}

const SEED_BYTES = 32;

export async function newSignKeyPair(): Promise<SignKeyPair> {
  const sodium = await sodiumReady();
  const pair = sodium.crypto_sign_keypair();
  return { publicKey: pair.publicKey, privateKey: pair.privateKey };
}

export async function signKeyPairFromSeed(seed: Uint8Array): Promise<SignKeyPair> {
  const sodium = await sodiumReady();
  const pair = sodium.crypto_sign_seed_keypair(seed);
  return { publicKey: pair.publicKey, privateKey: pair.privateKey };
}

export async function accountSignKeys(vmk: Uint8Array): Promise<SignKeyPair> {
  const sodium = await sodiumReady();
  const seed = sodium.crypto_kdf_derive_from_key(SEED_BYTES, ACCOUNT_SIGN_SUBKEY_ID, ACCOUNT_SIGN_CONTEXT, vmk);
  try {
    return await signKeyPairFromSeed(seed);
  } finally {
    seed.fill(0);
  }
}

export async function checkAccountSignKey(vmk: Uint8Array, signPublicKey: string): Promise<void> {
  const sodium = await sodiumReady();
  const derived = (await accountSignKeys(vmk)).publicKey;
  const stored = decodeBase64Url(signPublicKey);
  if (stored.length !== derived.length || !sodium.memcmp(stored, derived)) {
    throw new CryptoError("KEY_MISMATCH", CRYPTO_MESSAGES.signKeyMismatch);
  }
}
