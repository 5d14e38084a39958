// What one unlocked vault client holds: the fixed things it was made with, and the few values its
// parts change (the view, the outbox summary, being online, the preference and unit bookkeeping).
// Every part of the client reads and writes this one record, so no value lives in two places.
import type { BoxKeyPair } from "../../crypto";
import type { AnyItemValue } from "../../items";
import type { HttpClient } from "../../service";
import { createDecryptMemo, type DecryptMemo } from "../store/decrypt-memo";
import { createEncryptedCache, type EncryptedCache } from "../store/encrypted-cache";
import { PREFS_RECORD } from "../store/record-keys";
import type { RecordStore } from "../store/record-store";
import type { PushResult } from "../sync/outbox";
import { createUnitLocks, type UnitLocks } from "../units/unit-locks";
import { SHARED_UNIT, type OpenFolder, type VaultView } from "../view/vault-view";
import type { VaultClientOptions } from "./vault-client";

export interface PendingPut {
  folderId: string;
  value: AnyItemValue;
}

/** What the outbox waits to send, by item. */
export interface Pending {
  puts: Map<string, PendingPut>;
  deletes: Set<string>;
}

export interface ClientState {
  readonly http: HttpClient;
  readonly store: RecordStore;
  readonly vmk: Uint8Array;
  readonly keyPair: BoxKeyPair;
  readonly newId: () => string;
  readonly now: () => Date;
  readonly onChange: () => void;
  readonly onFlush: (result: PushResult) => void;
  readonly onAllClosed: () => void;
  readonly restore: unknown;
  /** Keys of own-password vaults opened with their passwords. */
  readonly vaultKeys: Map<string, Uint8Array>;
  readonly cache: EncryptedCache;
  readonly memo: DecryptMemo;
  readonly locks: UnitLocks;
  /** The decrypted view of the open units; replaced whole, never changed in place. */
  view: VaultView;
  /** The outbox summary; replaced whole, never changed in place. */
  pending: Pending;
  online: boolean;
  /** The service's preferences changed since they were last read. */
  prefsStale: boolean;
  /** No unit has been listed yet: the first listing restores which units were open. */
  firstList: boolean;
  /** "Every unit closed" was reported and nothing has opened since. */
  allClosedReported: boolean;
}

export const emptyView = (): VaultView => ({ vaults: new Map(), folders: new Map(), items: new Map(), units: [] });

export const emptyPending = (): Pending => ({ puts: new Map(), deletes: new Set() });

/** The unit a folder's items open and close with. */
export const unitOf = (folder: OpenFolder): string => folder.vaultId ?? SHARED_UNIT;

function randomId(): string {
  return globalThis.crypto.randomUUID();
}

export async function createClientState(options: VaultClientOptions): Promise<ClientState> {
  const { http, store, vmk, keyPair } = options;
  const now = options.now ?? (() => new Date());
  const cache = await createEncryptedCache(store, vmk, { memo: true });
  const locks = createUnitLocks({ vmk, now: () => now().getTime(), defaultMinutes: options.lockMinutes });
  const startPrefs = options.prefs ?? (await cache.get(PREFS_RECORD));
  if (startPrefs !== undefined) locks.setPrefs(startPrefs);
  return {
    http,
    store,
    vmk,
    keyPair,
    newId: options.newId ?? randomId,
    now,
    onChange: options.onChange ?? (() => undefined),
    onFlush: options.onFlush ?? (() => undefined),
    onAllClosed: options.onAllClosed ?? (() => undefined),
    restore: options.restore,
    vaultKeys: options.vaultKeys ?? new Map<string, Uint8Array>(),
    cache,
    memo: createDecryptMemo(),
    locks,
    view: emptyView(),
    pending: emptyPending(),
    online: true,
    prefsStale: true,
    firstList: true,
    allClosedReported: false,
  };
}
