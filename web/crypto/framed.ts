// FramedMessage: label bytes, one 0x00, then each field as a 4-byte big-endian length and its bytes.
// Everything signed in the system is signed over this layout with Ed25519.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { sodiumReady } from "./sodium";
import { utf8Encode } from "./utf8";

export type SignedField = string | Uint8Array;

const LENGTH_BYTES = 4;
const SIGNATURE_BYTES = 64;
const PUBLIC_KEY_BYTES = 32;

function fieldBytes(field: unknown): Uint8Array {
  if (typeof field === "string") return utf8Encode(field);
  if (field instanceof Uint8Array) return field;
  throw new CryptoError("BAD_INPUT", CRYPTO_MESSAGES.badSignedField);
}

/** Builds the framed bytes at once; throws BAD_INPUT for a field that is neither text nor bytes. */
export function frameMessageNow(label: string, fields: readonly unknown[]): Uint8Array {
  const parts = fields.map(fieldBytes);
  const labelBytes = utf8Encode(label);
  const size = parts.reduce((sum, part) => sum + LENGTH_BYTES + part.length, labelBytes.length + 1);
  const framed = new Uint8Array(size);
  const view = new DataView(framed.buffer);
  framed.set(labelBytes, 0);
  let at = labelBytes.length + 1;
  for (const part of parts) {
    view.setUint32(at, part.length, false);
    framed.set(part, at + LENGTH_BYTES);
    at += LENGTH_BYTES + part.length;
  }
  return framed;
}

export async function frameMessage(label: string, ...fields: SignedField[]): Promise<Uint8Array> {
  await sodiumReady();
  return frameMessageNow(label, fields);
}

export async function signFramed(secretKey: Uint8Array, label: string, ...fields: SignedField[]): Promise<string> {
  const sodium = await sodiumReady();
  const signature = sodium.crypto_sign_detached(frameMessageNow(label, fields), secretKey);
  return encodeBase64Url(signature);
}

function badSignature(): CryptoError {
  return new CryptoError("BAD_SIGNATURE", CRYPTO_MESSAGES.badSignature);
}

/** Passes or throws BAD_SIGNATURE; a BAD_INPUT from framing passes through, once the lengths are right. */
export async function verifyFramed(
  publicKey: string,
  signature: string,
  label: string,
  ...fields: SignedField[]
): Promise<void> {
  const sodium = await sodiumReady();
  let key: Uint8Array;
  let sig: Uint8Array;
  try {
    key = decodeBase64Url(publicKey);
    sig = decodeBase64Url(signature);
  } catch {
    throw badSignature();
  }
  // libsodium throws on wrong lengths rather than answering false: check them first.
  if (key.length !== PUBLIC_KEY_BYTES || sig.length !== SIGNATURE_BYTES) throw badSignature();
  const framed = frameMessageNow(label, fields);
  let valid: unknown;
  try {
    valid = sodium.crypto_sign_verify_detached(sig, framed, key);
  } catch {
    throw badSignature();
  }
  if (valid !== true) throw badSignature();
}
