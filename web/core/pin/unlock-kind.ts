// How the current session was opened, kept beside its key in the session store: only the master
// password and a sign-in renew the PIN's time.
import type { CoreKernel } from "../kernel";
import { SESSION, isObject } from "../store-keys";

export const UNLOCKED_BY_PASSWORD = { by: "password" } as const;

export function unlockedByPassword(unlocked: Record<string, unknown>): boolean {
  return unlocked.by === UNLOCKED_BY_PASSWORD.by;
}

/** Marks the key now in the session as opened with the master password. */
export async function markUnlockedByPassword(kernel: CoreKernel): Promise<void> {
  const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
  if (isObject(unlocked)) await kernel.session.set({ [SESSION.unlocked]: { ...unlocked, ...UNLOCKED_BY_PASSWORD } });
}
