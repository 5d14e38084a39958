// `run`: how every screen performs an action. It clears the problem line, counts the action as
// running, turns a failure into the problem sentence, and after a failure that says the unlocked
// state is gone reads the account state again, so the window falls back to unlock or sign-in.
import type { CoreCaller, CoreStatus } from "../seam";
import { problemMessage } from "../texts";

/** Runs an action; answers its result, or nothing when it failed (its sentence is then shown). */
export type Run = <T>(action: () => Promise<T>) => Promise<T | undefined>;

/** Codes that mean the session is gone, so the frame must read the account state again. */
export const sessionGoneCodes: readonly string[] = ["locked", "revoked", "expired", "signed_out"];

export interface RunHooks {
  callCore: CoreCaller;
  /** An action started (+1) or ended (-1); `busy` is true while the count is above zero. */
  countBusy(change: 1 | -1): void;
  setProblem(sentence: string | null): void;
  setStatus(st: CoreStatus | null): void;
}

/** The `code` of a failed core call, when the error carries one. */
export function codeOf(error: unknown): unknown {
  return typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
}

export function createRun(hooks: RunHooks): Run {
  return async <T>(action: () => Promise<T>): Promise<T | undefined> => {
    hooks.setProblem(null);
    hooks.countBusy(1);
    try {
      return await action();
    } catch (error) {
      hooks.setProblem(problemMessage(error));
      const code = codeOf(error);
      if (typeof code === "string" && sessionGoneCodes.includes(code)) {
        try {
          hooks.setStatus(await hooks.callCore<CoreStatus>("status"));
        } catch {
          hooks.setStatus(null);
        }
      }
      return undefined;
    } finally {
      hooks.countBusy(-1);
    }
  };
}
