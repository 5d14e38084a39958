// This device's keys: a box pair for receiving clips and a signing pair for token refreshes, audit
// batches and outgoing clips; their certificate by the account key; their storage under the VMK.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { SIGN_PURPOSE } from "./constants";
import { decryptJson, encryptJson, type EncryptedJson } from "./encrypted-json";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { signFramed, verifyFramed } from "./framed";
import { ownField } from "../json";
import { newBoxKeyPair, type BoxKeyPair } from "./random";
import { newSignKeyPair, signKeyPairFromSeed, type SignKeyPair } from "./sign-keys";
import { sodiumReady } from "./sodium";

export interface DeviceKeys {
  boxKeyPair: BoxKeyPair;
  signKeyPair: SignKeyPair;
}

/** base64url public halves, sent with the certificate and listed by the service. */
export interface DevicePublicKeys {
  boxPublicKey: string;
  signPublicKey: string;
}

export interface DeviceRecord extends DevicePublicKeys {
  deviceId: string;
  certificate: string;
}

const DEVICE_CONTEXT_PREFIX = "device:";
const BOX_KEY_BYTES = 32;
const SIGN_SECRET_BYTES = 64;
const SEED_BYTES = 32;

export async function newDeviceKeys(): Promise<DeviceKeys> {
  return { boxKeyPair: await newBoxKeyPair(), signKeyPair: await newSignKeyPair() };
}

export async function devicePublicKeys(keys: DeviceKeys): Promise<DevicePublicKeys> {
  await sodiumReady();
  return {
    boxPublicKey: encodeBase64Url(keys.boxKeyPair.publicKey),
    signPublicKey: encodeBase64Url(keys.signKeyPair.publicKey),
  };
}

export async function certifyDevice(
  accountSignKeyPair: SignKeyPair,
  deviceId: string,
  publicKeys: DevicePublicKeys,
): Promise<string> {
  await sodiumReady();
  return signFramed(
    accountSignKeyPair.privateKey,
    SIGN_PURPOSE.deviceCertificate,
    deviceId,
    decodeBase64Url(publicKeys.boxPublicKey),
    decodeBase64Url(publicKeys.signPublicKey),
  );
}

export async function verifyDeviceCertificate(accountSignPublicKey: string, device: DeviceRecord): Promise<void> {
  await sodiumReady();
  const boxPublicKey = decodeBase64Url(ownField(device, "boxPublicKey"));
  const signPublicKey = decodeBase64Url(ownField(device, "signPublicKey"));
  await verifyFramed(
    accountSignPublicKey,
    ownField(device, "certificate") as string,
    SIGN_PURPOSE.deviceCertificate,
    ownField(device, "deviceId") as string,
    boxPublicKey,
    signPublicKey,
  );
}

export async function sealDeviceKeys(vmk: Uint8Array, deviceId: string, keys: DeviceKeys): Promise<EncryptedJson> {
  await sodiumReady();
  return encryptJson(vmk, DEVICE_CONTEXT_PREFIX + deviceId, {
    box: encodeBase64Url(keys.boxKeyPair.privateKey),
    sign: encodeBase64Url(keys.signKeyPair.privateKey),
  });
}

function wrongLength(): CryptoError {
  return new CryptoError("CORRUPT_ITEM", CRYPTO_MESSAGES.deviceKeysLength);
}

export async function openDeviceKeys(vmk: Uint8Array, deviceId: string, sealed: EncryptedJson): Promise<DeviceKeys> {
  const value = await decryptJson(vmk, DEVICE_CONTEXT_PREFIX + deviceId, sealed);
  const sodium = await sodiumReady();
  const boxText = ownField(value, "box");
  const signText = ownField(value, "sign");
  // A stored value that is not an object with two texts is as corrupt as keys of the wrong length.
  if (typeof boxText !== "string" || typeof signText !== "string") throw wrongLength();
  const box = decodeBase64Url(boxText);
  const sign = decodeBase64Url(signText);
  if (box.length !== BOX_KEY_BYTES || sign.length !== SIGN_SECRET_BYTES) throw wrongLength();
  const signKeyPair = await signKeyPairFromSeed(sign.slice(0, SEED_BYTES));
  if (!sodium.memcmp(signKeyPair.privateKey, sign)) {
    throw new CryptoError("CORRUPT_ITEM", CRYPTO_MESSAGES.deviceSignInconsistent);
  }
  return {
    boxKeyPair: { publicKey: sodium.crypto_scalarmult_base(box), privateKey: box },
    signKeyPair,
  };
}

export async function signTokenRefresh(keys: DeviceKeys, deviceId: string, nonce: string): Promise<string> {
  await sodiumReady();
  return signFramed(keys.signKeyPair.privateKey, SIGN_PURPOSE.tokenRefresh, deviceId, decodeBase64Url(nonce));
}

export async function signAuditBatch(keys: DeviceKeys, deviceId: string, batchJson: string): Promise<string> {
  return signFramed(keys.signKeyPair.privateKey, SIGN_PURPOSE.auditBatch, deviceId, batchJson);
}
