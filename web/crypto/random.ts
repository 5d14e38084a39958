// Fresh randomness. Nonces, salts and message ids come from the platform CSPRNG (far cheaper per call
// than libsodium.js's randombytes); new keys come from libsodium's randombytes_buf.
import { sodiumReady } from "./sodium";

export const KEY_BYTES = 32;

/** The platform's getRandomValues fills at most 65,536 bytes per call. */
const RANDOM_VALUES_LIMIT = 65536;

export function freshBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  for (let at = 0; at < count; at += RANDOM_VALUES_LIMIT) {
    crypto.getRandomValues(bytes.subarray(at, Math.min(count, at + RANDOM_VALUES_LIMIT)));
  }
  return bytes;
}

export interface BoxKeyPair {
  publicKey: Uint8Array;
  privateKey: Uint8Array;
}

export async function randomKey(): Promise<Uint8Array> {
  const sodium = await sodiumReady();
  return sodium.randombytes_buf(KEY_BYTES);
}

export async function randomBytes(count: number): Promise<Uint8Array> {
  await sodiumReady();
  return freshBytes(count);
}

export async function newBoxKeyPair(): Promise<BoxKeyPair> {
  const sodium = await sodiumReady();
  const pair = sodium.crypto_box_keypair();
  return { publicKey: pair.publicKey, privateKey: pair.privateKey };
}
