import { hmac } from "@noble/hashes/hmac.js";
import { sha1 } from "@noble/hashes/legacy.js";
import { sha256, sha512 } from "@noble/hashes/sha2.js";

export type OtpAlgorithm = "SHA1" | "SHA256" | "SHA512";

export const otpAlgorithms: readonly OtpAlgorithm[] = ["SHA1", "SHA256", "SHA512"];

const hashes = { SHA1: sha1, SHA256: sha256, SHA512: sha512 } as const;

/**
 * RFC 4226 code for one counter. Synchronous on purpose: the item model works out a field's
 * value without waiting. The counter is a bigint so times far beyond 2^32 periods stay exact.
 */
export function hotp(secret: Uint8Array, counter: bigint, algorithm: OtpAlgorithm, digits: number): string {
  const message = new Uint8Array(8);
  new DataView(message.buffer).setBigUint64(0, BigInt.asUintN(64, counter), false);
  const mac = hmac(hashes[algorithm], secret, message);
  const offset = mac[mac.length - 1]! & 0x0f;
  const binary =
    ((mac[offset]! & 0x7f) << 24) | (mac[offset + 1]! << 16) | (mac[offset + 2]! << 8) | mac[offset + 3]!;
  return String(binary % 10 ** digits).padStart(digits, "0");
}
