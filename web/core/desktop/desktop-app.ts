// The start of the main window's page: the one core of the program, the lock watcher and its
// listeners, the background tick and the window handlers, in that order. Made once at load.
import { OpenCopies } from "../../documents";
import { createRecordStore } from "../../vault";
import { createCore, type Core } from "../create-core";
import type { CoreAnswer } from "../message";
import { createCallCore, type CallCore } from "./call-core";
import { desktopPlatform, type ApproveExtensionKey, type DesktopPlatformArgs } from "./desktop-platform";
import { createExtensionApproval, type ShownWindow } from "./extension-asker";
import { handoverOf, restoreHandover } from "./handover";
import { createInFlight, type InFlight } from "./in-flight";
import { createLockListeners, createLockWatcher, type LockWatcher } from "./lock-watcher";
import { createReplaceAfterLock, type ReplaceAfterLock, type ReplaceAfterLockDeps } from "./replace-after-lock";
import { trackedPlatform } from "./tracked-platform";
import { registerWindowHandlers, type DesktopEvents } from "./window-handlers";

export const BACKGROUND_TICK_MS = 60_000;

export interface DesktopAppDeps extends Omit<DesktopPlatformArgs, "approveExtensionKey"> {
  events: DesktopEvents;
  window: ShownWindow;
  setInterval?: (run: () => void, ms: number) => unknown;
  nativeDeadlineMs?: number;
  /** The waits of the web process's replacement after a lock (tests shorten them). */
  replaceTiming?: Pick<ReplaceAfterLockDeps, "quietMs" | "limitMs" | "now">;
}

export interface DesktopApp {
  coreInstance: Core;
  callCore: CallCore;
  onLockChange(listener: () => void): () => void;
  /** Registers the page's question for a browser extension's key. */
  setExtensionAsker(asker: ApproveExtensionKey): () => void;
  /** The core's `approveExtensionKey` option as bound here. */
  approveExtensionKey: ApproveExtensionKey;
  backgroundTick(): Promise<void>;
  watcher: LockWatcher;
  /** The work under way on the core's behalf. */
  inFlight: InFlight;
  /** The replacement of the web process that follows each lock. */
  replacement: ReplaceAfterLock;
}

export function startDesktopApp(deps: DesktopAppDeps): DesktopApp {
  const approval = createExtensionApproval(deps.window);
  const inFlight = createInFlight();
  // Everything the core does through its platform is counted, so a lock can wait for it; the
  // shell's replacement command itself is not (it is what waits).
  const platform = trackedPlatform(inFlight, {
    invoke: deps.invoke,
    fetch: deps.fetch,
    cacheStore: deps.cacheStore ?? createRecordStore(),
  });
  // Kept here so that they can be handed to the page that follows this one in a new process.
  const openCopies = new OpenCopies();
  let replacement: ReplaceAfterLock | undefined;
  const coreInstance = createCore(
    desktopPlatform({
      ...deps,
      ...platform,
      approveExtensionKey: approval.approve,
      onSessionEnded: () => replacement?.afterLock(),
      openCopies,
    }),
  );
  const untrackedHandle = (message: unknown): Promise<CoreAnswer> => coreInstance.handle(message);
  // The calls of the screens, the quick window and the browser extension are counted too: one may
  // still be between two requests when the lock comes.
  const handle = (message: unknown): Promise<CoreAnswer> => inFlight.track(() => untrackedHandle(message));
  replacement = createReplaceAfterLock({
    ...deps.replaceTiming,
    inFlight,
    stillLocked: async () => {
      const answer = await untrackedHandle({ type: "status" });
      return answer.ok && (answer.value as { state?: unknown } | null)?.state !== "unlocked";
    },
    replace: () => deps.invoke("replace_web_process", { handover: handoverOf(openCopies) }),
  });
  const listeners = createLockListeners();
  const watcher = createLockWatcher({ handle }, listeners.callAll);

  // A failing core tick still lets the watcher's tick run; both failures are swallowed.
  const backgroundTick = async () => {
    try {
      await inFlight.track(() => coreInstance.tick());
    } catch {
      // The next tick tries again.
    }
    try {
      await watcher.tick();
    } catch {
      // Likewise.
    }
  };
  registerWindowHandlers({
    core: {
      handle,
      lock: () => coreInstance.lock(),
      unlockForExtension: (request: unknown) => inFlight.track(() => coreInstance.unlockForExtension(request)),
    },
    events: deps.events,
    invoke: (command, args) => deps.invoke(command, args),
    settle: () => watcher.settle(),
    lockChanged: listeners.callAll,
    nativeDeadlineMs: deps.nativeDeadlineMs,
  });
  // What the page before this one handed over when its process was replaced (nothing at start-up).
  void inFlight
    .track(() => deps.invoke("take_handover", {}))
    .then((handed) => restoreHandover(handed, openCopies))
    .catch(() => undefined);
  // The handlers are in place before the first tick, so a lock it finds reaches a listening window.
  const every = deps.setInterval ?? ((run: () => void, ms: number) => globalThis.setInterval(run, ms));
  every(() => void backgroundTick(), BACKGROUND_TICK_MS);
  void backgroundTick();

  return {
    coreInstance,
    callCore: createCallCore({ handle }, watcher),
    onLockChange: listeners.onLockChange,
    setExtensionAsker: approval.setAsker,
    approveExtensionKey: approval.approve,
    backgroundTick,
    watcher,
    inFlight,
    replacement,
  };
}
