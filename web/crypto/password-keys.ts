// The top of the key hierarchy: master password (or PIN) -> Argon2id -> authKey and kek; the account
// record opened into the VMK and the account's X25519 pair; device-unlock keys for PIN unlock.
import { argon2id } from "./argon2";
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { checkDerivationInput, type DeriveOptions, type KdfParams } from "./kdf-params";
import { ownField } from "../json";
import { randomKey, type BoxKeyPair } from "./random";
import { sodiumReady } from "./sodium";
import { utf8Encode } from "./utf8";
import { unwrapWithKey, wrapWithKey, type WrappedKey } from "./wrapped-key";

export interface PasswordKeys {
  authKey: Uint8Array;
  wrapKey: Uint8Array;
}

export interface LoginKeys {
  /** base64url, sent as the login call's `authKey`. */
  authKey: string;
  kek: Uint8Array;
}

export interface AccountRecord {
  kdf: KdfParams;
  wrappedVmk: WrappedKey;
  wrappedPrivateKey: WrappedKey;
  publicKey: string;
}

export interface OpenedAccount {
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
}

export interface DeviceUnlock {
  duk: Uint8Array;
  wrappedVmk: WrappedKey;
}

const DERIVED_BYTES = 64;
const HALF = 32;

export async function deriveFromPassword(
  password: string,
  params: KdfParams,
  options: DeriveOptions = {},
): Promise<PasswordKeys> {
  const { opslimit, memlimit, salt } = checkDerivationInput(password, params, options);
  await sodiumReady();
  const passwordBytes = utf8Encode(password.normalize("NFKC"));
  try {
    const output = await argon2id({ password: passwordBytes, salt, opslimit, memlimit, outputLength: DERIVED_BYTES });
    const keys = { authKey: output.slice(0, HALF), wrapKey: output.slice(HALF) };
    output.fill(0);
    return keys;
  } finally {
    passwordBytes.fill(0);
  }
}

export async function deriveLoginKeys(password: string, params: KdfParams, options: DeriveOptions = {}): Promise<LoginKeys> {
  const { authKey, wrapKey } = await deriveFromPassword(password, params, options);
  return { authKey: encodeBase64Url(authKey), kek: wrapKey };
}

export async function openAccountKeys(vmk: Uint8Array, record: AccountRecord): Promise<OpenedAccount> {
  const privateKey = await unwrapWithKey(ownField(record, "wrappedPrivateKey"), vmk);
  const sodium = await sodiumReady();
  const publicKey = sodium.crypto_scalarmult_base(privateKey);
  const stored = decodeBase64Url(ownField(record, "publicKey"));
  if (stored.length !== publicKey.length || !sodium.memcmp(stored, publicKey)) {
    throw new CryptoError("KEY_MISMATCH", CRYPTO_MESSAGES.publicKeyMismatch);
  }
  return { vmk, keyPair: { publicKey, privateKey } };
}

export async function openAccount(kek: Uint8Array, record: AccountRecord): Promise<OpenedAccount> {
  const vmk = await unwrapWithKey(ownField(record, "wrappedVmk"), kek);
  return openAccountKeys(vmk, record);
}

export async function unwrapWithPassword(
  wrapped: WrappedKey,
  params: KdfParams,
  password: string,
  options: DeriveOptions = {},
): Promise<Uint8Array> {
  const { wrapKey } = await deriveFromPassword(password, params, options);
  return unwrapWithKey(wrapped, wrapKey);
}

export async function newDeviceUnlock(vmk: Uint8Array): Promise<DeviceUnlock> {
  const duk = await randomKey();
  return { duk, wrappedVmk: await wrapWithKey(vmk, duk) };
}

export async function openDeviceUnlock(duk: Uint8Array, wrappedVmk: WrappedKey): Promise<Uint8Array> {
  return unwrapWithKey(wrappedVmk, duk);
}
