// Turns the shell into the platform of the client core: every option of `createCore` bound to a
// shell command, the shell's fetch and notifications, or the web view's own database and WebSocket.
import { createDocumentHandlers, type OpenCopies } from "../../documents";
import type { FetchFn, RealtimeSocketConstructor } from "../../service";
import { createRecordStore, type RecordStore } from "../../vault";
import type { DocumentsContext } from "../documents-context";
import type { CoreNotice, CoreOptions, ExtensionKeyQuestion, KeyValueStore, Keystore } from "../options";
import { desktopDeviceName } from "./device-name";
import { documentShell } from "./document-shell";
import { keyList, memorySession } from "./memory-session";
import type { ShellInvoke } from "./shell-invoke";

export type ApproveExtensionKey = (question: ExtensionKeyQuestion) => Promise<boolean>;

export interface DesktopPlatformArgs {
  invoke: ShellInvoke;
  fetch: FetchFn;
  WebSocket?: RealtimeSocketConstructor;
  notify?: (notice: CoreNotice) => unknown;
  cacheStore?: RecordStore;
  session?: KeyValueStore;
  now?: () => number;
  approveExtensionKey?: ApproveExtensionKey;
  onSessionEnded?: () => void;
  /** The copies opened for editing, kept by the caller (they are handed to the next page). */
  openCopies?: OpenCopies;
}

export type DesktopOptions = CoreOptions & { approveExtensionKey?: ApproveExtensionKey };

/** The shell's key-value store ("state.json") as the core's `local` store. */
export function shellLocalStore(invoke: ShellInvoke): KeyValueStore {
  return {
    async get(keys) {
      return ((await invoke("store_get", { keys: keyList(keys) })) ?? {}) as Record<string, unknown>;
    },
    async set(items) {
      await invoke("store_set", { items });
    },
    async remove(keys) {
      await invoke("store_remove", { keys: keyList(keys) });
    },
  };
}

function shellKeystore(invoke: ShellInvoke): Keystore {
  return {
    async get() {
      const value = await invoke("keystore_get", {});
      return typeof value === "string" ? value : null;
    },
    async set(value) {
      await invoke("keystore_set", { value: String(value) });
    },
    async remove() {
      await invoke("keystore_remove", {});
    },
  };
}

function webViewSocket(): RealtimeSocketConstructor | undefined {
  return (globalThis as { WebSocket?: RealtimeSocketConstructor }).WebSocket;
}

export function desktopPlatform(args: DesktopPlatformArgs): DesktopOptions {
  const { invoke } = args;
  const shell = documentShell(invoke);
  const options: DesktopOptions = {
    local: shellLocalStore(invoke),
    session: args.session ?? memorySession(),
    cacheStore: args.cacheStore ?? createRecordStore(),
    fetch: args.fetch,
    clipboard: (value, ms) => invoke("clip_copy", { value: String(value), clearAfterMs: Math.round(ms) }),
    keystore: shellKeystore(invoke),
    typeOut: (value) => invoke("type_into_previous", { value: String(value) }),
    nativeHost: (on) => invoke("native_setup", { on: Boolean(on) }),
    documents: (context: DocumentsContext) => createDocumentHandlers({ ...context, ...shell }, args.openCopies),
    notify: args.notify ?? (() => undefined),
    focused: () => true,
    deviceName: desktopDeviceName(),
    platform: "desktop",
  };
  const socket = args.WebSocket ?? webViewSocket();
  if (socket) options.WebSocket = socket;
  if (args.now) options.now = args.now;
  if (args.approveExtensionKey) options.approveExtensionKey = args.approveExtensionKey;
  if (args.onSessionEnded) options.onSessionEnded = args.onSessionEnded;
  return options;
}
