// Unlocking with the master password, and locking.
import { CryptoError, deriveLoginKeys, openAccount, type AccountRecord } from "../../crypto";
import { ApiError } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { completeUnlock, passwordChangedElsewhere } from "../session/complete-unlock";
import { lockApp } from "../session/lock";
import { readStoredSession } from "../session/stored-session";
import { LOCAL, isObject } from "../store-keys";
import { markUnlockedByPassword } from "../pin/unlock-kind";

/** The VMK the password opens from a record; a password that does not open it is "bad_password". */
async function openWithPassword(password: unknown, record: AccountRecord): Promise<Uint8Array> {
  try {
    const { kek } = await deriveLoginKeys(password as string, record.kdf);
    return (await openAccount(kek, record)).vmk;
  } catch (error) {
    if (error instanceof CryptoError && error.code === "UNWRAP_FAILED") throw new ApiError(401, "bad_password");
    throw error;
  }
}

async function unlock(kernel: CoreKernel, message: CoreMessage) {
  const stored = await readStoredSession(kernel);
  const account = stored.account;
  if (!account) throw new ApiError(401, "signed_out");
  let vmk: Uint8Array;
  try {
    vmk = await openWithPassword(message.password, account.record);
  } catch (error) {
    if (error instanceof ApiError && error.code === "bad_password" && (await passwordChangedElsewhere(kernel, stored.server, account))) {
      throw new ApiError(409, "password_changed");
    }
    throw error;
  }
  return completeUnlock(kernel, {
    stored: { ...stored, account },
    vmk,
    openChanged: (record) => openWithPassword(message.password, record),
    // The master password renews the PIN.
    afterKey: async () => {
      await markUnlockedByPassword(kernel);
      const record = (await kernel.local.get([LOCAL.deviceUnlock]))[LOCAL.deviceUnlock];
      if (isObject(record)) await kernel.local.set({ [LOCAL.deviceUnlock]: { ...record, since: kernel.options.now(), failures: 0 } });
    },
  });
}

export const unlockHandlers = {
  unlock,
  lock: (kernel: CoreKernel) => lockApp(kernel),
} satisfies HandlerGroup;
