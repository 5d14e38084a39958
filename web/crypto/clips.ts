// Sealed device-to-device clips: the value travels sealed to the target's box key inside an envelope
// signed by the sender's device key; the receiver checks sender, certificate, signature, address, age
// and replay, in that order.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
import { SIGN_PURPOSE } from "./constants";
import { verifyDeviceCertificate, type DeviceKeys, type DeviceRecord } from "./device-keys";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { signFramed, verifyFramed } from "./framed";
import { isJsonObject, ownField } from "../json";
import { freshBytes } from "./random";
import { openSealed, sealTo, type SealedValue } from "./sealed-value";
import { sodiumReady } from "./sodium";
import { parseJsonBytes, utf8Encode } from "./utf8";

/** The sealed plaintext; members in this order. */
export interface ClipMessage {
  id: string;
  from: string;
  to: string;
  itemId: string;
  field: string;
  value: string;
  ts: number;
}

export interface SignedClip {
  id: string;
  sealed: SealedValue;
  signature: string;
}

export interface SealClipInput {
  sender: { deviceId: string; device: DeviceKeys };
  target: { deviceId: string; boxPublicKey: string };
  itemId: string;
  field: string;
  value: string;
  now?: number;
}

export interface ReceivedEnvelope {
  id: string;
  fromDeviceId: string;
  sealed: SealedValue;
  signature: string;
}

export interface OpenClipInput {
  message: ReceivedEnvelope;
  sender: DeviceRecord;
  userSignPublicKey: string;
  targetDeviceId: string;
  targetDevice: DeviceKeys;
  seen: Set<string>;
  now?: number;
}

export interface OpenedClip {
  itemId: string;
  field: string;
  value: string;
  ts: number;
}

const MESSAGE_ID_BYTES = 16;
/** Accepted ages: from two minutes old to thirty seconds ahead of the receiver's clock, ends included. */
export const CLIP_MAX_AGE_MS = 120_000;
export const CLIP_MAX_AHEAD_MS = 30_000;

export async function sealClip(input: SealClipInput): Promise<SignedClip> {
  if (typeof input.value !== "string") throw new CryptoError("BAD_INPUT", CRYPTO_MESSAGES.clipNotText);
  await sodiumReady();
  const id = encodeBase64Url(freshBytes(MESSAGE_ID_BYTES));
  const message: ClipMessage = {
    id,
    from: input.sender.deviceId,
    to: input.target.deviceId,
    itemId: input.itemId,
    field: input.field,
    value: input.value,
    ts: input.now ?? Date.now(),
  };
  const targetKey = decodeBase64Url(input.target.boxPublicKey);
  const sealed = await sealTo(targetKey, utf8Encode(JSON.stringify(message)));
  const signature = await signFramed(
    input.sender.device.signKeyPair.privateKey,
    SIGN_PURPOSE.clipMessage,
    id,
    input.sender.deviceId,
    input.target.deviceId,
    sealed,
  );
  return { id, sealed, signature };
}

function clipCorrupt(): CryptoError {
  return new CryptoError("CORRUPT_ITEM", CRYPTO_MESSAGES.clipCorrupt);
}

export async function openClip(input: OpenClipInput): Promise<OpenedClip> {
  const { message, sender, targetDeviceId, seen } = input;
  const now = input.now ?? Date.now();
  const envelopeId = ownField(message, "id") as string;
  const senderId = ownField(sender, "deviceId") as string;
  const sealed = ownField(message, "sealed") as string;

  if (ownField(message, "fromDeviceId") !== senderId || typeof senderId !== "string") {
    throw new CryptoError("CLIP_MISMATCH", CRYPTO_MESSAGES.clipSenderDiffers);
  }
  await verifyDeviceCertificate(input.userSignPublicKey, sender);
  await verifyFramed(
    ownField(sender, "signPublicKey") as string,
    ownField(message, "signature") as string,
    SIGN_PURPOSE.clipMessage,
    envelopeId,
    senderId,
    targetDeviceId,
    sealed,
  );

  const plaintext = await openSealed(sealed, input.targetDevice.boxKeyPair);
  const parsed = parseJsonBytes(plaintext);
  if (!parsed || !isJsonObject(parsed.value)) throw clipCorrupt();
  const content = parsed.value;

  if (
    ownField(content, "id") !== envelopeId ||
    ownField(content, "from") !== senderId ||
    ownField(content, "to") !== targetDeviceId
  ) {
    throw new CryptoError("CLIP_MISMATCH", CRYPTO_MESSAGES.clipReaddressed);
  }
  const value = ownField(content, "value");
  const ts = ownField(content, "ts");
  if (typeof value !== "string" || typeof ts !== "number" || !Number.isFinite(ts)) throw clipCorrupt();
  if (ts > now + CLIP_MAX_AHEAD_MS || ts < now - CLIP_MAX_AGE_MS) {
    throw new CryptoError("CLIP_EXPIRED", CRYPTO_MESSAGES.clipExpired);
  }
  if (seen.has(envelopeId)) throw new CryptoError("CLIP_REPLAY", CRYPTO_MESSAGES.clipReplay);
  seen.add(envelopeId);
  return {
    itemId: ownField(content, "itemId") as string,
    field: ownField(content, "field") as string,
    value,
    ts,
  };
}
