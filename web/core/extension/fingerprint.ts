// A short, readable digest of an extension's public key, for the user to compare with the one the
// extension shows: 5 groups of 4 hexadecimal characters from a BLAKE2b hash.
import { sodiumReady } from "../../crypto";

const DIGEST_BYTES = 10;
const GROUP = 4;

export async function keyFingerprint(publicKey: Uint8Array): Promise<string> {
  const sodium = await sodiumReady();
  const hex = sodium.to_hex(sodium.crypto_generichash(DIGEST_BYTES, publicKey, null)).toUpperCase();
  const groups: string[] = [];
  for (let at = 0; at < hex.length; at += GROUP) groups.push(hex.slice(at, at + GROUP));
  return groups.join(" ");
}
