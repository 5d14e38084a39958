// Builds accounts and devices straight into the stand-in's state, with the stand-in's own libsodium
// code and libsodium's minimum Argon2id parameters, and registers their secrets as canaries.
import { randomBytes, randomUUID } from "node:crypto";
import { encodeB64u } from "./b64u";
import { signFrame } from "./framing";
import { ACCOUNT_SIGN_CONTEXT, ACCOUNT_SIGN_SUBKEY_ID, DEVICE_CERT_LABEL } from "./labels";
import type { StandIn } from "./server";
import { sodiumReady } from "./sodium";
import { hashAuthKey, type AccountRecord, type KdfParams } from "./state";
import { base32Decode, totpCode } from "./totp";

export interface AccountOptions {
  email: string;
  password: string;
  // Base32, as an authenticator app shows it; a random one when absent.
  totpSecret?: string;
  needTotpSetup?: boolean;
  phone?: boolean;
  phoneRequired?: boolean;
  // The account already has its signing key (a first device registered elsewhere).
  signKey?: boolean;
  opslimit?: number;
  memlimit?: number;
}

export interface KeyPair {
  publicKey: Uint8Array;
  privateKey: Uint8Array;
}

export interface AccountFixture {
  id: string;
  email: string;
  password: string;
  kdf: KdfParams;
  authKey: string;
  kek: Uint8Array;
  vmk: Uint8Array;
  keyPair: KeyPair;
  signKeyPair: KeyPair;
  record: AccountRecord;
  totpSecret: Uint8Array;
  // The code an authenticator app shows at the stand-in's current time.
  code(): string;
}

// The client's DeviceKeys shape.
export interface DeviceKeys {
  boxKeyPair: KeyPair;
  signKeyPair: KeyPair;
}

export interface DeviceFixture {
  deviceId: string;
  device: DeviceKeys;
  tokens: { accessToken: string; refreshToken: string };
}

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

function randomBase32(length = 32): string {
  return [...randomBytes(length)].map((b) => BASE32[b % 32]).join("");
}

async function wrap(key: Uint8Array, wrappingKey: Uint8Array): Promise<string> {
  const sodium = await sodiumReady();
  const nonce = sodium.randombytes_buf(24);
  return `v1.${encodeB64u(nonce)}.${encodeB64u(sodium.crypto_secretbox_easy(key, nonce, wrappingKey))}`;
}

export async function accountSignKeys(vmk: Uint8Array): Promise<KeyPair> {
  const sodium = await sodiumReady();
  const seed = sodium.crypto_kdf_derive_from_key(32, ACCOUNT_SIGN_SUBKEY_ID, ACCOUNT_SIGN_CONTEXT, vmk);
  const pair = sodium.crypto_sign_seed_keypair(seed);
  return { publicKey: pair.publicKey, privateKey: pair.privateKey };
}

export async function deriveLoginKeys(password: string, kdf: KdfParams): Promise<{ authKey: Uint8Array; kek: Uint8Array }> {
  const sodium = await sodiumReady();
  const out = sodium.crypto_pwhash(
    64,
    new TextEncoder().encode(password.normalize("NFKC")),
    Buffer.from(kdf.salt, "base64url"),
    kdf.opslimit,
    kdf.memlimit,
    sodium.crypto_pwhash_ALG_ARGON2ID13,
  );
  return { authKey: out.slice(0, 32), kek: out.slice(32, 64) };
}

export async function addAccount(service: StandIn, wanted: AccountOptions): Promise<AccountFixture> {
  const sodium = await sodiumReady();
  const kdf: KdfParams = {
    alg: "argon2id13",
    opslimit: wanted.opslimit ?? sodium.crypto_pwhash_OPSLIMIT_MIN,
    memlimit: wanted.memlimit ?? sodium.crypto_pwhash_MEMLIMIT_MIN,
    salt: encodeB64u(sodium.randombytes_buf(16)),
  };
  const { authKey, kek } = await deriveLoginKeys(wanted.password, kdf);
  const vmk = sodium.randombytes_buf(32);
  const box = sodium.crypto_box_keypair();
  const keyPair = { publicKey: box.publicKey, privateKey: box.privateKey };
  const record: AccountRecord = {
    kdf,
    wrappedVmk: await wrap(vmk, kek),
    wrappedPrivateKey: await wrap(keyPair.privateKey, vmk),
    publicKey: encodeB64u(keyPair.publicKey),
  };
  const signKeyPair = await accountSignKeys(vmk);
  const totpSecret = base32Decode(wanted.totpSecret ?? randomBase32());
  const id = randomUUID();
  service.state.addAccount({
    id,
    email: wanted.email.toLowerCase(),
    authKeyHash: hashAuthKey(authKey),
    record,
    ...(wanted.signKey ? { signPublicKey: encodeB64u(signKeyPair.publicKey) } : {}),
    totpSecret,
    needTotpSetup: wanted.needTotpSetup ?? false,
    phone: wanted.phone ?? false,
    phoneRequired: wanted.phoneRequired ?? false,
    phoneSignin: { mode: wanted.phone ? "optional" : "off", policy: { phoneUsable: wanted.phone ?? false } },
  });
  const canaries = service.canaries;
  canaries.add(`${wanted.email} master password`, wanted.password);
  canaries.add(`${wanted.email} kek`, kek);
  canaries.add(`${wanted.email} vault master key`, vmk);
  canaries.add(`${wanted.email} account private key`, keyPair.privateKey);
  canaries.add(`${wanted.email} account signing secret`, signKeyPair.privateKey.slice(0, 32));
  return {
    id,
    email: wanted.email,
    password: wanted.password,
    kdf,
    authKey: encodeB64u(authKey),
    kek,
    vmk,
    keyPair,
    signKeyPair,
    record,
    totpSecret,
    code: () => totpCode(totpSecret, service.state.clock.now()),
  };
}

// A device registered and given tokens without going through HTTP, for scenarios that start
// from a signed-in device. Sets the account signing key when the account has none yet.
export async function addDevice(service: StandIn, account: AccountFixture, platform = "desktop"): Promise<DeviceFixture> {
  const sodium = await sodiumReady();
  const stored = service.state.account(account.id);
  stored.signPublicKey ??= encodeB64u(account.signKeyPair.publicKey);
  const deviceId = randomUUID();
  const box = sodium.crypto_box_keypair();
  const sign = sodium.crypto_sign_keypair();
  const device: DeviceKeys = {
    boxKeyPair: { publicKey: box.publicKey, privateKey: box.privateKey },
    signKeyPair: { publicKey: sign.publicKey, privateKey: sign.privateKey },
  };
  const certificate = await signFrame(account.signKeyPair.privateKey, DEVICE_CERT_LABEL, [
    deviceId,
    box.publicKey,
    sign.publicKey,
  ]);
  const now = service.state.clock.now();
  service.state.devices.set(deviceId, {
    id: deviceId,
    userId: account.id,
    platform,
    encryptedName: `v1.${encodeB64u(sodium.randombytes_buf(24))}.${encodeB64u(sodium.randombytes_buf(32))}`,
    boxPublicKey: encodeB64u(box.publicKey),
    signPublicKey: encodeB64u(sign.publicKey),
    certificate: encodeB64u(certificate),
    createdAt: now,
    lastSeenAt: now,
    revokedAt: null,
  });
  service.canaries.add(`device ${deviceId} box private key`, box.privateKey);
  service.canaries.add(`device ${deviceId} signing seed`, sign.privateKey.slice(0, 32));
  const issued = service.state.issueTokens(deviceId);
  return { deviceId, device, tokens: { accessToken: issued.accessToken, refreshToken: issued.refreshToken } };
}
