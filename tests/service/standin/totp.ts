// Time-based one-time codes as an authenticator app makes them: HMAC-SHA1, 6 digits, 30 seconds.
import { createHmac } from "node:crypto";

const STEP_MS = 30_000;

export function totpCode(secret: Uint8Array, atMs: number): string {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(atMs / STEP_MS)));
  const mac = createHmac("sha1", secret).update(counter).digest();
  const offset = mac[mac.length - 1]! & 0x0f;
  const value = (mac.readUInt32BE(offset) & 0x7fffffff) % 1_000_000;
  return value.toString().padStart(6, "0");
}

// Accepts the code of the current step and of the steps just before and after it (clock drift).
export function totpMatches(secret: Uint8Array, code: string, nowMs: number): boolean {
  if (!/^[0-9]{6}$/.test(code)) return false;
  return [-1, 0, 1].some((step) => totpCode(secret, nowMs + step * STEP_MS) === code);
}

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

export function base32Decode(text: string): Uint8Array {
  const clean = text.replace(/[\s=]/g, "").toUpperCase();
  const out: number[] = [];
  let bits = 0;
  let value = 0;
  for (const ch of clean) {
    const index = BASE32.indexOf(ch);
    if (index < 0) throw new Error("not base32");
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push((value >>> bits) & 0xff);
    }
  }
  return Uint8Array.from(out);
}
