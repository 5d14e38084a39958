// What the core hands to the documents handlers when it is created.
import type { ApiError } from "../service";
import type { fieldValue } from "../items";
import type { AuditStepAction } from "./audit";
import type { UnlockedContext } from "./unlocked-context";

export interface DocumentsContext {
  /** Opens the session (or answers the open one); fails with 423 "locked" while signed out or locked. */
  ensureOpen: () => Promise<UnlockedContext>;
  /** Persists the unit-lock snapshot and the opened vault keys into the session. */
  touch: () => Promise<void>;
  ApiError: typeof ApiError;
  /** The `clipboard` option. */
  clipboard: (value: string, clearAfterMs: number) => Promise<unknown>;
  /** Reports one use of a field to the service; failures are ignored. */
  audit: (context: UnlockedContext, action: AuditStepAction, itemId: string, field: string) => Promise<void>;
  /** The `now` option: milliseconds since 1970. */
  now: () => number;
  valueOf: typeof fieldValue;
  /** Registers a step to run at every sign-out (decrypted copies are wiped then); its failures are ignored. */
  onSignOut: (step: () => Promise<void> | void) => void;
}
