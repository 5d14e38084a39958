// Setting this device's PIN: the device-unlock key goes to the key store wrapped under the PIN's key,
// the vault master key stays in the local store wrapped under the device-unlock key.
import { deriveLoginKeys, newDeviceUnlock, newKdfParams, wrapWithKey } from "../../crypto";
import { ApiError } from "../../service";
import type { CoreKernel } from "../kernel";
import { ensureOpen } from "../session/ensure-open";
import { SESSION, isObject } from "../store-keys";
import { readDeviceUnlock, writeDeviceUnlock } from "./device-unlock-record";
import { isPinFormat, pinText } from "./pin-limits";
import { inPinQueue } from "./pin-queue";
import { unlockedByPassword } from "./unlock-kind";

/**
 * The time the new PIN counts from: now when the master password (or a sign-in) opened this session,
 * else the earlier PIN's own time, so a session opened with the PIN cannot renew it.
 */
async function sinceFor(kernel: CoreKernel, userId: string): Promise<number> {
  const now = kernel.options.now();
  const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
  if (isObject(unlocked) && unlockedByPassword(unlocked)) return now;
  const earlier = await readDeviceUnlock(kernel);
  return earlier && earlier.userId === userId ? Math.min(earlier.since, now) : now;
}

export async function setPin(kernel: CoreKernel, given: unknown): Promise<void> {
  const keystore = kernel.options.keystore;
  if (!keystore) throw new ApiError(400, "bad_request");
  const pin = pinText(given);
  if (!isPinFormat(pin)) throw new ApiError(400, "bad_pin_format");
  const context = await ensureOpen(kernel);
  await inPinQueue(kernel, async () => {
    const { duk, wrappedVmk } = await newDeviceUnlock(context.keys.vmk);
    try {
      const kdf = await newKdfParams();
      const { kek } = await deriveLoginKeys(pin, kdf);
      const entry = await wrapWithKey(duk, kek);
      kek.fill(0);
      const since = await sinceFor(kernel, context.account.userId);
      try {
        await keystore.set(entry);
      } catch {
        throw new ApiError(503, "no_keystore");
      }
      await writeDeviceUnlock(kernel, { userId: context.account.userId, wrappedVmk, kdf, failures: 0, since });
    } finally {
      duk.fill(0);
    }
  });
}
