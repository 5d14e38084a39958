// How records of the state look on the wire.
import type { Account, Device } from "./state";

export function iso(ms: number): string {
  return new Date(ms).toISOString();
}

// The user record `me`, as the second step and GET /api/me answer it.
export function userRecord(account: Account): Record<string, unknown> {
  return {
    id: account.id,
    email: account.email,
    record: account.record,
    ...(account.signPublicKey === undefined ? {} : { signPublicKey: account.signPublicKey }),
    phoneSignin: account.phoneSignin,
  };
}

export function deviceRecord(device: Device, currentId: string | undefined): Record<string, unknown> {
  return {
    id: device.id,
    platform: device.platform,
    encryptedName: device.encryptedName,
    boxPublicKey: device.boxPublicKey,
    signPublicKey: device.signPublicKey,
    certificate: device.certificate,
    current: device.id === currentId,
    createdAt: iso(device.createdAt),
    lastSeenAt: iso(device.lastSeenAt),
    revokedAt: device.revokedAt === null ? null : iso(device.revokedAt),
  };
}
