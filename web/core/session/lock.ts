// Locking: the session and its keys go first, so nothing can use them once the lock has begun;
// only then is the phone-unlock flag refreshed, with the client captured from the dropped session.
import type { CoreKernel } from "../kernel";
import { readStatus, type CoreStatus } from "../status";
import { SESSION } from "../store-keys";
import { dropContext } from "./drop-context";
import { refreshPhoneUnlock } from "./phone-flag";

export async function lockApp(kernel: CoreKernel): Promise<CoreStatus> {
  const context = dropContext(kernel);
  await kernel.session.remove([SESSION.unlocked, SESSION.units, SESSION.vaultKeys]);
  if (context) await refreshPhoneUnlock(kernel, context.http);
  return readStatus(kernel);
}
