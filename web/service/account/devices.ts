// The account's devices: the account signing key set once, this device registered with a
// certificate, and the device list with names decrypted and certificates checked against the key
// derived from the vault master key (never against the key the service holds).
import {
  encodeBase64Url,
  certifyDevice,
  devicePublicKeys,
  newDeviceKeys,
  verifyDeviceCertificate,
  type DeviceKeys,
  decryptJson,
  encryptJson,
  accountSignKeys,
  checkAccountSignKey,
  type SignKeyPair,
} from "../../crypto";
import { isJsonObject, ownField } from "../../json";
import { ApiError } from "../http/api-error";
import type { HttpClient } from "../http/http-client";

/** One device of the account as `listDevices` answers it (GET /api/devices, read and checked). */
export interface KnownDevice {
  id: string;
  platform: string;
  /** The decrypted name; empty when it cannot be read or is not text. */
  name: string;
  /** The certificate verifies with this account's signing key. */
  trusted: boolean;
  current: boolean;
  boxPublicKey: string;
  signPublicKey: string;
  certificate: string;
  createdAt: unknown;
  lastSeenAt: unknown;
  /** null while the device is active. */
  revokedAt: unknown;
}

export interface UserRecordKeys {
  signPublicKey?: unknown;
}

export function deviceNameContext(deviceId: string): string {
  return `device-name:${deviceId}`;
}

/** The account signing key pair; sets its public key on the service when the account has none yet. */
export async function ensureAccountSignKey(
  http: Pick<HttpClient, "put">,
  { vmk, me }: { vmk: Uint8Array; me: UserRecordKeys | null | undefined },
): Promise<SignKeyPair> {
  const keys = await accountSignKeys(vmk);
  const stored = me?.signPublicKey;
  if (stored !== undefined && stored !== null) {
    await checkAccountSignKey(vmk, stored as string);
  } else {
    await http.put("/api/me/sign-key", { signPublicKey: encodeBase64Url(keys.publicKey) });
  }
  return keys;
}

export interface RegisterDeviceInput {
  vmk: Uint8Array;
  me: UserRecordKeys | null | undefined;
  platform: string;
  name: string;
  newId?: () => string;
}

export async function registerDevice(
  http: Pick<HttpClient, "put" | "post">,
  input: RegisterDeviceInput,
): Promise<{ deviceId: string; device: DeviceKeys }> {
  const signKeys = await ensureAccountSignKey(http, input);
  const deviceId = (input.newId ?? (() => crypto.randomUUID()))();
  const device = await newDeviceKeys();
  const publicKeys = await devicePublicKeys(device);
  const certificate = await certifyDevice(signKeys, deviceId, publicKeys);
  await http.post("/api/devices", {
    id: deviceId,
    platform: input.platform,
    encryptedName: await encryptJson(input.vmk, deviceNameContext(deviceId), { name: String(input.name) }),
    boxPublicKey: publicKeys.boxPublicKey,
    signPublicKey: publicKeys.signPublicKey,
    certificate,
  });
  return { deviceId, device };
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

async function readName(vmk: Uint8Array, deviceId: string, encryptedName: unknown): Promise<string> {
  try {
    const value = await decryptJson(vmk, deviceNameContext(deviceId), encryptedName);
    return textOf(ownField(value, "name"));
  } catch {
    return "";
  }
}

async function certified(accountPublicKey: string, record: Record<string, unknown>): Promise<boolean> {
  try {
    await verifyDeviceCertificate(accountPublicKey, {
      deviceId: textOf(ownField(record, "id")),
      boxPublicKey: textOf(ownField(record, "boxPublicKey")),
      signPublicKey: textOf(ownField(record, "signPublicKey")),
      certificate: textOf(ownField(record, "certificate")),
    });
    return true;
  } catch {
    return false;
  }
}

/** The answer of GET /api/devices as a list of records; anything else is no answer of the service. */
function deviceRecords(answer: unknown): Record<string, unknown>[] {
  if (!Array.isArray(answer)) throw new ApiError(0, "offline");
  return answer.filter((r): r is Record<string, unknown> => isJsonObject(r) && typeof ownField(r, "id") === "string");
}

export async function knownDevice(
  vmk: Uint8Array,
  accountPublicKey: string,
  record: Record<string, unknown>,
): Promise<KnownDevice> {
  const id = textOf(ownField(record, "id"));
  return {
    id,
    platform: textOf(ownField(record, "platform")),
    name: await readName(vmk, id, ownField(record, "encryptedName")),
    trusted: await certified(accountPublicKey, record),
    current: ownField(record, "current") === true,
    boxPublicKey: textOf(ownField(record, "boxPublicKey")),
    signPublicKey: textOf(ownField(record, "signPublicKey")),
    certificate: textOf(ownField(record, "certificate")),
    createdAt: ownField(record, "createdAt"),
    lastSeenAt: ownField(record, "lastSeenAt"),
    revokedAt: ownField(record, "revokedAt") ?? null,
  };
}

export async function listDevices(http: Pick<HttpClient, "get">, { vmk }: { vmk: Uint8Array }): Promise<KnownDevice[]> {
  const accountPublicKey = encodeBase64Url((await accountSignKeys(vmk)).publicKey);
  const records = deviceRecords(await http.get("/api/devices"));
  const devices: KnownDevice[] = [];
  for (const record of records) devices.push(await knownDevice(vmk, accountPublicKey, record));
  return devices;
}

export function isRevoked(device: Pick<KnownDevice, "revokedAt">): boolean {
  return device.revokedAt !== null && device.revokedAt !== undefined;
}

/** The devices a field may be sent to: trusted, active, and not this one. */
export function sendTargets(devices: readonly KnownDevice[], ownDeviceId: string | null | undefined): KnownDevice[] {
  return devices.filter((d) => d.trusted && !isRevoked(d) && d.id !== ownDeviceId);
}
