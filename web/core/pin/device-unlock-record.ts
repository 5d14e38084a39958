// The local record of this device's PIN: the vault master key wrapped under the device-unlock key,
// the PIN's own derivation parameters, the wrong tries in a row and when the PIN was last renewed.
import type { KdfParams, WrappedKey } from "../../crypto";
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";
import { pinLimits } from "./pin-limits";

export interface DeviceUnlockRecord {
  userId: string;
  wrappedVmk: WrappedKey;
  kdf: KdfParams;
  failures: number;
  since: number;
}

/** A stored count that is not a whole number within the allowed tries counts as the last try left. */
export function failuresOf(value: unknown): number {
  const last = pinLimits.tries - 1;
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= last ? value : last;
}

export function deviceUnlockOf(value: unknown): DeviceUnlockRecord | null {
  if (!isObject(value) || typeof value.userId !== "string" || typeof value.wrappedVmk !== "string" || !isObject(value.kdf)) return null;
  return {
    userId: value.userId,
    wrappedVmk: value.wrappedVmk,
    kdf: value.kdf as unknown as KdfParams,
    failures: failuresOf(value.failures),
    // A record without a readable time counts as expired: only the master password renews it.
    since: typeof value.since === "number" && Number.isFinite(value.since) ? value.since : Number.NEGATIVE_INFINITY,
  };
}

export async function readDeviceUnlock(kernel: CoreKernel): Promise<DeviceUnlockRecord | null> {
  return deviceUnlockOf((await kernel.local.get([LOCAL.deviceUnlock]))[LOCAL.deviceUnlock]);
}

export async function writeDeviceUnlock(kernel: CoreKernel, record: DeviceUnlockRecord): Promise<void> {
  await kernel.local.set({ [LOCAL.deviceUnlock]: { ...record } });
}
