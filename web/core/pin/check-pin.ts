// Opens the vault master key with this device's PIN. A wrong try is written to the store before the
// slow derivation starts and checks run one at a time, so the fifth wrong PIN in a row always forgets
// the PIN, however many tries arrive together and even if the program ends mid-derivation.
import { deriveLoginKeys, openDeviceUnlock, unwrapWithKey } from "../../crypto";
import { ApiError } from "../../service";
import { forgetPin } from "../account/forget-pin";
import type { CoreKernel } from "../kernel";
import { readStoredSession } from "../session/stored-session";
import { readDeviceUnlock, writeDeviceUnlock, type DeviceUnlockRecord } from "./device-unlock-record";
import { PIN_LIFETIME_MS, pinLimits, pinText } from "./pin-limits";
import { inPinQueue } from "./pin-queue";

async function readKeystoreEntry(kernel: CoreKernel): Promise<string | null> {
  try {
    return (await kernel.options.keystore!.get()) ?? null;
  } catch {
    throw new ApiError(503, "no_keystore");
  }
}

async function openDuk(pin: string, record: DeviceUnlockRecord, entry: string): Promise<Uint8Array | null> {
  try {
    const { kek } = await deriveLoginKeys(pin, record.kdf);
    try {
      return await unwrapWithKey(entry, kek);
    } finally {
      kek.fill(0);
    }
  } catch {
    // A wrong or empty PIN and a damaged entry all count as a wrong PIN.
    return null;
  }
}

/** The same PIN record as when the check began (not removed or replaced meanwhile). */
async function stillSame(kernel: CoreKernel, record: DeviceUnlockRecord): Promise<DeviceUnlockRecord | null> {
  const now = await readDeviceUnlock(kernel);
  return now && now.userId === record.userId && now.wrappedVmk === record.wrappedVmk ? now : null;
}

async function checkOnce(kernel: CoreKernel, given: unknown): Promise<Uint8Array> {
  const { account } = await readStoredSession(kernel);
  if (!account) throw new ApiError(401, "signed_out");
  const record = await readDeviceUnlock(kernel);
  if (!kernel.options.keystore || !record || record.userId !== account.userId) throw new ApiError(409, "no_pin");
  if (!(kernel.options.now() - record.since < PIN_LIFETIME_MS)) throw new ApiError(401, "pin_expired");

  const entry = await readKeystoreEntry(kernel);
  if (!entry) {
    await forgetPin(kernel);
    throw new ApiError(401, "pin_gone");
  }

  const failures = record.failures + 1;
  await writeDeviceUnlock(kernel, { ...record, failures });
  const duk = await openDuk(pinText(given), record, entry);
  if (!duk) {
    if (failures >= pinLimits.tries) {
      if (await stillSame(kernel, record)) await forgetPin(kernel);
      throw new ApiError(401, "pin_locked_out");
    }
    throw new ApiError(401, "bad_pin");
  }
  try {
    const vmk = await openDeviceUnlock(duk, record.wrappedVmk);
    const current = await stillSame(kernel, record);
    if (current) await writeDeviceUnlock(kernel, { ...current, failures: 0 });
    return vmk;
  } finally {
    duk.fill(0);
  }
}

/** The vault master key the PIN opens, or the PIN's failure. */
export function checkPin(kernel: CoreKernel, pin: unknown): Promise<Uint8Array> {
  return inPinQueue(kernel, () => checkOnce(kernel, pin));
}
