// After a lock or a sign-out the page has the shell replace its web process. The engine keeps
// what it freed (the vault key's bytes, decrypted values, the master password's bytes given to the key
// derivation) until that memory happens to be reused, and a reload keeps the same process; only a
// new process leaves none of it behind. Before asking, the page waits until nothing is under way
// that could still write (a save, an upload, a transaction of the encrypted cache), so the
// replacement never cuts one short; it gives up when the work outlasts the limit, or when the
// session was opened again meanwhile (a new process would then end the new session).
import type { InFlight } from "./in-flight";

/** How long nothing may be under way before the page counts as settled. */
export const QUIET_MS = 250;
/** How long after a lock the page waits at most for its work to settle. */
export const SETTLE_LIMIT_MS = 10_000;

export type ReplaceOutcome = "replaced" | "kept" | "unlocked again" | "still busy" | "refused";

export interface ReplaceAfterLockDeps {
  inFlight: InFlight;
  /** Whether the core still has no open session (reading it is not counted as work). */
  stillLocked(): Promise<boolean>;
  /** Asks the shell to replace the web process; answers false when the shell keeps it. */
  replace(): Promise<unknown>;
  now?: () => number;
  quietMs?: number;
  limitMs?: number;
}

export interface ReplaceAfterLock {
  /** Told at every lock and sign-out: starts waiting, unless a wait is already under way. */
  afterLock(): void;
  /** The wait under way, if any, settling with what came of it. */
  running(): Promise<ReplaceOutcome> | null;
}

export function createReplaceAfterLock(deps: ReplaceAfterLockDeps): ReplaceAfterLock {
  const now = deps.now ?? (() => Date.now());
  const quietMs = deps.quietMs ?? QUIET_MS;
  const limitMs = deps.limitMs ?? SETTLE_LIMIT_MS;
  let current: Promise<ReplaceOutcome> | null = null;

  const run = async (): Promise<ReplaceOutcome> => {
    const end = now() + limitMs;
    for (;;) {
      if (!(await deps.inFlight.quiet(quietMs, end - now()))) return "still busy";
      let locked: boolean;
      try {
        locked = await deps.stillLocked();
      } catch {
        locked = false;
      }
      if (!locked) return "unlocked again";
      // Something may have started while the state was read: wait for it too.
      if (deps.inFlight.count() > 0) continue;
      try {
        return (await deps.replace()) === false ? "kept" : "replaced";
      } catch {
        return "refused";
      }
    }
  };

  return {
    afterLock() {
      if (current) return;
      const started = run().finally(() => {
        if (current === started) current = null;
      });
      current = started;
    },
    running: () => current,
  };
}
