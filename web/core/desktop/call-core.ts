// The one way the main window's screens reach the core: the answer's value, or a thrown error with
// the failure's `status` and `code`. Lock-changing messages settle the watcher before returning.
import type { LockWatcher, CoreHandle } from "./lock-watcher";

export const lockChangingTypes: readonly string[] = ["unlock", "unlockPin", "lock", "signOut", "openUnit", "closeUnit"];

export class CoreCallError extends Error {
  override readonly name = "CoreCallError";
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(`${status} ${code}`);
  }
}

export type CallCore = <T = unknown>(type: string, args?: Record<string, unknown>) => Promise<T>;

export function createCallCore(core: CoreHandle, watcher: LockWatcher): CallCore {
  return async <T>(type: string, args: Record<string, unknown> = {}) => {
    const answer = await core.handle({ ...args, type });
    if (lockChangingTypes.includes(type)) {
      try {
        await watcher.settle();
      } catch {
        // The screen renders its own result; a failed reading changes nothing.
      }
    }
    if (!answer.ok) throw new CoreCallError(answer.error.status, answer.error.code);
    return answer.value as T;
  };
}
