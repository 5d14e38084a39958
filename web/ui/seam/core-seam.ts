// What the screens need from the page around them: the one call into the client core, the
// lock-change subscription, and the few window operations of the frame. The main page hands in the
// desktop adapter's; the screen tests hand in a stand-in core and a fake shell.

/** Fields of a message besides its `type`. */
export type CoreArgs = Readonly<Record<string, unknown>>;

/**
 * Sends one message to the core and answers the value of its answer; a failed answer rejects with
 * an error carrying the answer's `status` and `code` (see `CoreCallError`).
 */
export type CoreCaller = <T = unknown>(type: string, args?: CoreArgs) => Promise<T>;

/** A failed core call: the message reads "<status> <code>". */
export interface CoreCallError extends Error {
  status: number;
  code: string;
}

/** Adds a listener for lock changes made behind the screens' back; answers its remover. */
export type LockChangeSubscribe = (listener: () => void) => () => void;

/** The window operations and events the frame uses. */
export interface FrameShell {
  /** Listens for "open-item" from the quick window; answers the remover. */
  onOpenItem(handler: (payload: unknown) => void): () => void;
  showWindow(): Promise<void>;
  focusWindow(): Promise<void>;
}

export interface ScreenSeam {
  callCore: CoreCaller;
  onLockChange: LockChangeSubscribe;
  shell: FrameShell;
  /** The clock, in ms since 1970. */
  now(): number;
}

/** The error a failed answer turns into, as the core call throws it. */
export function coreCallError(status: number, code: string): CoreCallError {
  return Object.assign(new Error(`${status} ${code}`), { status, code });
}
