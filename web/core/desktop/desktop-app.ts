// The start of the main window's page: the one core of the program, the lock watcher and its
// listeners, the background tick and the window handlers, in that order. Made once at load.
import { createCore, type Core } from "../create-core";
import { createCallCore, type CallCore } from "./call-core";
import { desktopPlatform, type ApproveExtensionKey, type DesktopPlatformArgs } from "./desktop-platform";
import { createExtensionApproval, type ShownWindow } from "./extension-asker";
import { createLockListeners, createLockWatcher, type LockWatcher } from "./lock-watcher";
import { registerWindowHandlers, type DesktopEvents } from "./window-handlers";

export const BACKGROUND_TICK_MS = 60_000;

export interface DesktopAppDeps extends Omit<DesktopPlatformArgs, "approveExtensionKey"> {
  events: DesktopEvents;
  window: ShownWindow;
  setInterval?: (run: () => void, ms: number) => unknown;
  nativeDeadlineMs?: number;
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
}

export function startDesktopApp(deps: DesktopAppDeps): DesktopApp {
  const approval = createExtensionApproval(deps.window);
  const coreInstance = createCore(desktopPlatform({ ...deps, approveExtensionKey: approval.approve }));
  const listeners = createLockListeners();
  const watcher = createLockWatcher(coreInstance, listeners.callAll);

  // A failing core tick still lets the watcher's tick run; both failures are swallowed.
  const backgroundTick = async () => {
    try {
      await coreInstance.tick();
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
    core: coreInstance as unknown as Parameters<typeof registerWindowHandlers>[0]["core"],
    events: deps.events,
    invoke: (command, args) => deps.invoke(command, args),
    settle: () => watcher.settle(),
    lockChanged: listeners.callAll,
    nativeDeadlineMs: deps.nativeDeadlineMs,
  });
  // The handlers are in place before the first tick, so a lock it finds reaches a listening window.
  const every = deps.setInterval ?? ((run: () => void, ms: number) => globalThis.setInterval(run, ms));
  every(() => void backgroundTick(), BACKGROUND_TICK_MS);
  void backgroundTick();

  return {
    coreInstance,
    callCore: createCallCore(coreInstance, watcher),
    onLockChange: listeners.onLockChange,
    setExtensionAsker: approval.setAsker,
    approveExtensionKey: approval.approve,
    backgroundTick,
    watcher,
  };
}
