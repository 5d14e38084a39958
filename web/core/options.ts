// What the core is created with. The desktop adapter gives every option; tests give fakes.
import type { FetchFn, RealtimeSocketConstructor } from "../service";
import type { RecordStore } from "../vault";
import type { DocumentsContext } from "./documents-context";
import type { DocumentHandlers } from "./message";

/** A key-value store: get answers those of the keys that are present. */
export interface KeyValueStore {
  get(keys: readonly string[]): Promise<Record<string, unknown>>;
  set(values: Record<string, unknown>): Promise<void>;
  remove(keys: string | readonly string[]): Promise<void>;
}

/** The credential-store entry that holds the device-unlock secret. */
export interface Keystore {
  get(): Promise<string | null>;
  set(text: string): Promise<void>;
  remove(): Promise<void>;
}

export interface CoreNotice {
  id: string;
  title: string;
  message: string;
}

/** What the user is asked before an extension key first receives the vault master key. */
export interface ExtensionKeyQuestion {
  fingerprint: string;
  server: string;
  email: string;
}

export interface CoreOptions {
  local: KeyValueStore;
  session: KeyValueStore;
  cacheStore: RecordStore;
  fetch: FetchFn;
  WebSocket?: RealtimeSocketConstructor;
  clipboard?: (value: string, clearAfterMs: number) => Promise<unknown>;
  notify?: (notice: CoreNotice) => unknown;
  focused?: () => boolean;
  deviceName?: string;
  now?: () => number;
  platform?: string;
  keystore?: Keystore;
  typeOut?: (value: string) => Promise<unknown>;
  nativeHost?: (on: boolean) => Promise<unknown>;
  /** Answers whether the user approves an extension key; without it no key is ever approved. */
  approveExtensionKey?: (question: ExtensionKeyQuestion) => Promise<boolean> | boolean;
  /**
   * Told each time a lock or a sign-out ended an open session, after the core dropped its keys (any
   * lock: the lock message, the background tick's idle lock, a unit closing the last one; any
   * sign-out, the user's or the service's). The desktop page uses it to have its web process
   * replaced, so nothing the old page held stays in memory.
   */
  onSessionEnded?: () => void;
  /** Called once at creation; answers the documents handlers to add to the table. */
  documents?: (context: DocumentsContext) => DocumentHandlers;
}
