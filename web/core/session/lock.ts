// Locking: the session and its keys go first, so nothing can use them once the lock has begun;
// only then is the phone-unlock flag refreshed, with the client captured from the dropped session.
import type { CoreKernel } from "../kernel";
import { readStatus, type CoreStatus } from "../status";
import { SESSION } from "../store-keys";
import type { UnlockedContext } from "../unlocked-context";
import { dropContext } from "./drop-context";
import { refreshPhoneUnlock } from "./phone-flag";
import { tellSessionEnded } from "./session-ended";

async function endSession(kernel: CoreKernel): Promise<UnlockedContext | null> {
  const context = dropContext(kernel);
  const keys = [SESSION.unlocked, SESSION.units, SESSION.vaultKeys];
  const held = context !== null || Object.keys(await kernel.session.get(keys)).length > 0;
  await kernel.session.remove(keys);
  // Told only when this lock ended a session, once its keys are out of the core's reach.
  if (held) tellSessionEnded(kernel);
  return context;
}

export async function lockApp(kernel: CoreKernel): Promise<CoreStatus> {
  const context = await endSession(kernel);
  if (context) await refreshPhoneUnlock(kernel, context.http);
  return readStatus(kernel);
}

/** Locks the same way without waiting for the service: the phone-unlock flag is refreshed behind. */
export async function lockWithoutWaiting(kernel: CoreKernel): Promise<void> {
  const context = await endSession(kernel);
  if (context) refreshPhoneUnlock(kernel, context.http).catch(() => undefined);
}
