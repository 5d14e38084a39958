// Device-to-device clips over the service: one field value sealed to the target device and signed
// by the sender, relayed by the service, and opened on arrival only from a trusted, active sender.
import { encodeBase64Url, openClip, sealClip, type DeviceKeys, CryptoError, accountSignKeys } from "../../crypto";
import { ownField } from "../../json";
import { ApiError } from "../http/api-error";
import { isRevoked, type KnownDevice } from "./devices";
import type { HttpClient } from "../http/http-client";

export interface ClipEnvelope {
  id: string;
  fromDeviceId: string;
  toDeviceId: string;
  sealed: string;
  signature: string;
}

export interface ClipSender {
  id: string;
  name: string;
  platform: string;
}

export type ReceivedClip =
  | { itemId: string; field: string; value: string; ts: number; from: ClipSender }
  | { error: string; from: ClipSender };

export interface ThisDevice {
  deviceId: string;
  device: DeviceKeys;
}

export interface SendClipInput {
  sender: ThisDevice;
  target: Pick<KnownDevice, "id" | "boxPublicKey">;
  itemId: string;
  field: string;
  value: string;
  now?: number;
}

export async function sendClip(http: Pick<HttpClient, "post">, input: SendClipInput): Promise<void> {
  const signed = await sealClip({
    sender: input.sender,
    target: { deviceId: input.target.id, boxPublicKey: input.target.boxPublicKey },
    itemId: input.itemId,
    field: input.field,
    value: input.value,
    ...(input.now === undefined ? {} : { now: input.now }),
  });
  const envelope: ClipEnvelope = {
    id: signed.id,
    fromDeviceId: input.sender.deviceId,
    toDeviceId: input.target.id,
    sealed: signed.sealed,
    signature: signed.signature,
  };
  await http.post("/api/clip", envelope);
}

export interface ReceiveClipsInput {
  self: ThisDevice;
  vmk: Uint8Array;
  devices: readonly KnownDevice[];
  /** Lists the devices again; used at most once per call, for a sender not yet listed. */
  refreshDevices?: () => Promise<readonly KnownDevice[]>;
  /** Ids of clips already taken in; the caller owns and prunes it. */
  seen: Set<string>;
  now?: number;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function envelopesOf(answer: unknown): unknown[] {
  if (!Array.isArray(answer)) throw new ApiError(0, "offline");
  return answer;
}

export async function receiveClips(http: Pick<HttpClient, "get">, input: ReceiveClipsInput): Promise<ReceivedClip[]> {
  const envelopes = envelopesOf(await http.get(`/api/clip?deviceId=${encodeURIComponent(input.self.deviceId)}`));
  if (envelopes.length === 0) return [];
  const accountPublicKey = encodeBase64Url((await accountSignKeys(input.vmk)).publicKey);
  let devices = input.devices;
  let refreshed = false;
  const results: ReceivedClip[] = [];
  for (const envelope of envelopes) {
    const fromId = textOf(ownField(envelope, "fromDeviceId"));
    let sender = devices.find((d) => d.id === fromId);
    if (!sender && input.refreshDevices && !refreshed) {
      refreshed = true;
      devices = await input.refreshDevices();
      sender = devices.find((d) => d.id === fromId);
    }
    const from: ClipSender = sender
      ? { id: sender.id, name: sender.name, platform: sender.platform }
      : { id: fromId, name: "", platform: "" };
    if (!sender || !sender.trusted || isRevoked(sender)) {
      results.push({ error: "UNKNOWN_SENDER", from });
      continue;
    }
    try {
      const opened = await openClip({
        message: {
          id: ownField(envelope, "id") as string,
          fromDeviceId: fromId,
          sealed: ownField(envelope, "sealed") as string,
          signature: ownField(envelope, "signature") as string,
        },
        sender: {
          deviceId: sender.id,
          boxPublicKey: sender.boxPublicKey,
          signPublicKey: sender.signPublicKey,
          certificate: sender.certificate,
        },
        userSignPublicKey: accountPublicKey,
        targetDeviceId: input.self.deviceId,
        targetDevice: input.self.device,
        seen: input.seen,
        ...(input.now === undefined ? {} : { now: input.now }),
      });
      results.push({ ...opened, from });
    } catch (error) {
      results.push({ error: error instanceof CryptoError ? error.code : "CORRUPT_ITEM", from });
    }
  }
  return results;
}
