// The service's own reading of a framed signature: label bytes, one zero byte, then each field as a
// 4-byte big-endian length and its bytes.
import { decodeB64u } from "./b64u";
import { sodiumReady } from "./sodium";

export type FrameField = string | Uint8Array;

export function frame(label: string, fields: readonly FrameField[]): Uint8Array {
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [encoder.encode(label), Uint8Array.of(0)];
  for (const field of fields) {
    const bytes = typeof field === "string" ? encoder.encode(field) : field;
    const length = new Uint8Array(4);
    new DataView(length.buffer).setUint32(0, bytes.length, false);
    parts.push(length, bytes);
  }
  return Buffer.concat(parts);
}

// True only for a 64-byte signature that verifies under a 32-byte key; every other input is false.
export async function verifyFrame(
  publicKeyB64u: string,
  signatureB64u: string,
  label: string,
  fields: readonly FrameField[],
): Promise<boolean> {
  const sodium = await sodiumReady();
  const key = decodeB64u(publicKeyB64u);
  const signature = decodeB64u(signatureB64u);
  if (!key || key.length !== 32 || !signature || signature.length !== 64) return false;
  try {
    return sodium.crypto_sign_verify_detached(signature, frame(label, fields), key) === true;
  } catch {
    return false;
  }
}

export async function signFrame(secretKey: Uint8Array, label: string, fields: readonly FrameField[]): Promise<Uint8Array> {
  const sodium = await sodiumReady();
  return sodium.crypto_sign_detached(frame(label, fields), secretKey);
}
