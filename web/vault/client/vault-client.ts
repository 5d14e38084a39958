// The vault client: what the core works with while the account is unlocked. It owns the encrypted
// cache, the unit-lock manager, the current decrypted view and a summary of the outbox; it runs sync
// passes (pull, then push), answers reads and searches over the open units, queues item writes,
// makes and deletes folders on the service, opens and closes units, and keeps the sealed preferences.
// Made once per unlock; everything it decrypted goes with it at lock.
import { encryptJson } from "../../crypto/encrypted-json";
import { CryptoError } from "../../crypto/errors";
import { newFolderKeys, newVaultKey } from "../../crypto/key-hierarchy";
import type { KdfParams } from "../../crypto/kdf-params";
import { isJsonObject, ownField } from "../../json/own-field";
import { unwrapWithPassword } from "../../crypto/password-keys";
import type { BoxKeyPair } from "../../crypto/random";
import { isNewer, type AnyItemValue } from "../../items/model/item-value";
import { normaliseItem } from "../../items/model/normalise";
import { rankLogins, type RankedLogin } from "../../items/sites/rank-logins";
import { ApiError, isApiError } from "../../service/http/api-error";
import { createDecryptMemo } from "../store/decrypt-memo";
import { deepFreeze } from "../store/deep-freeze";
import { syncOnce } from "../sync/delta-sync";
import { createEncryptedCache } from "../store/encrypted-cache";
import type { HttpClient } from "../../service/http/http-client";
import { listOutbox, pushOutbox, queueChange, type OutboxChange, type OutboxFolder, type PushResult } from "../sync/outbox";
import { PREFS_RECORD, folderKey as folderRecordKey, vaultKey as vaultRecordKey } from "../store/record-keys";
import type { RecordStore } from "../store/record-store";
import { createUnitLocks, type OpenAnswer, type Unit, type UnitLocks, type UnitProof } from "../units/unit-locks";
import { loadSealedPrefs, prefsUnreadable, saveSealedPrefs, type UserPrefs } from "../prefs/user-prefs";
import { searchItems, searchQuery, searchText } from "../view/vault-search";
import { SHARED_UNIT, openVaultView, type OpenFolder, type OpenVault, type VaultItem, type VaultView } from "../view/vault-view";

export interface VaultClientOptions {
  http: HttpClient;
  store: RecordStore;
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
  newId?: () => string;
  now?: () => Date;
  onChange?: () => void;
  onFlush?: (result: PushResult) => void;
  lockMinutes?: number;
  prefs?: unknown;
  restore?: unknown;
  onAllClosed?: () => void;
  /** Keys of own-password vaults opened with their passwords; the client adds and forgets keys here. */
  vaultKeys?: Map<string, Uint8Array>;
}

export interface SyncResult {
  online: boolean;
  sent: number;
  conflicts: PushResult["conflicts"];
  failed: PushResult["failed"];
}

/** A unit as the client lists it: closed as the manager now says, with its vault's name. */
export interface ClientUnit extends Unit {
  closed: boolean;
  name: string;
}

/** A proof for `openUnit`: {vmk} for an ordinary unit, {password} for an own-password vault. */
export interface OpenUnitProof extends UnitProof {
  password?: unknown;
}

export interface SaveRequest {
  id?: string;
  folderId?: string;
  value: unknown;
}

export interface NewFolder {
  vaultId?: string;
  name: unknown;
  parentId?: string | null;
  kind?: string;
}

export interface VaultClient {
  readonly online: boolean;
  readonly vaults: OpenVault[];
  readonly folders: OpenFolder[];
  readonly units: ClientUnit[];
  readonly locks: UnitLocks;
  readonly pendingCount: number;
  sync(): Promise<SyncResult>;
  items(): VaultItem[];
  item(id: string): VaultItem | null;
  search(query: unknown, options?: { touch?: boolean }): VaultItem[];
  match(pageUrl: string): VaultItem[];
  matchTiers(pageUrl: string): RankedLogin<VaultItem>[];
  save(request: SaveRequest): Promise<string>;
  remove(id: string): Promise<void>;
  createFolder(folder: NewFolder): Promise<string>;
  deleteFolder(id: string): Promise<void>;
  ensureBaseList(name: string): Promise<string>;
  openUnit(unitId: string, proof?: OpenUnitProof): Promise<OpenAnswer>;
  closeUnit(unitId: string): Promise<void>;
  vaultKey(unitId: string): Uint8Array | null;
  lockTick(): Promise<{ closed: string[]; allClosed: boolean }>;
  setPrefs(prefs: unknown): void;
  loadPrefs(): Promise<UserPrefs>;
  savePrefs(prefs: unknown): Promise<UserPrefs>;
  setVaultArt(unitId: string, picture?: string | null): Promise<UserPrefs>;
  wipe(): Promise<void>;
}

const MAX_FOLDER_NAME = 200;

interface PendingPut {
  folderId: string;
  value: AnyItemValue;
}

interface Pending {
  puts: Map<string, PendingPut>;
  deletes: Set<string>;
}

const emptyView = (): VaultView => ({ vaults: new Map(), folders: new Map(), items: new Map(), units: [] });

const unitOf = (folder: OpenFolder): string => folder.vaultId ?? SHARED_UNIT;

function randomId(): string {
  return globalThis.crypto.randomUUID();
}

export async function createVaultClient(options: VaultClientOptions): Promise<VaultClient> {
  const { http, store, vmk, keyPair } = options;
  const newId = options.newId ?? randomId;
  const now = options.now ?? (() => new Date());
  const onChange = options.onChange ?? (() => undefined);
  const onFlush = options.onFlush ?? (() => undefined);
  const onAllClosed = options.onAllClosed ?? (() => undefined);
  const vaultKeys = options.vaultKeys ?? new Map<string, Uint8Array>();
  const restore = options.restore;

  const cache = await createEncryptedCache(store, vmk, { memo: true });
  const memo = createDecryptMemo();
  const locks = createUnitLocks({ vmk, now: () => now().getTime(), defaultMinutes: options.lockMinutes });
  const startPrefs = options.prefs ?? (await cache.get(PREFS_RECORD));
  if (startPrefs !== undefined) locks.setPrefs(startPrefs);

  let view = emptyView();
  let pending: Pending = { puts: new Map(), deletes: new Set() };
  let online = true;
  let prefsStale = true;
  let firstList = true;
  let allClosedReported = false;
  let running: Promise<SyncResult> | undefined;
  let again = false;

  // ---- the outbox summary

  // A waiting put's value, normalised once per stored entry (the cache hands out the same frozen
  // entry while it is unchanged), so its search text is kept too.
  const normalisedPuts = new WeakMap<object, AnyItemValue>();
  const pendingValue = (value: unknown): AnyItemValue => {
    if (typeof value !== "object" || value === null) return deepFreeze(normaliseItem(value));
    let known = normalisedPuts.get(value);
    if (!known) normalisedPuts.set(value, (known = deepFreeze(normaliseItem(value))));
    return known;
  };

  let summaryStarted = 0;
  let summaryApplied = 0;
  const summarise = async (): Promise<void> => {
    const generation = ++summaryStarted;
    const next: Pending = { puts: new Map(), deletes: new Set() };
    for (const [, entry] of await listOutbox(cache)) {
      if (entry.op === "put") {
        next.puts.set(entry.itemId, { folderId: entry.folderId, value: pendingValue(entry.value) });
        next.deletes.delete(entry.itemId);
      } else {
        next.deletes.add(entry.itemId);
        next.puts.delete(entry.itemId);
      }
    }
    // Summaries may overlap; the one started last stands.
    if (generation > summaryApplied) {
      summaryApplied = generation;
      pending = next;
    }
  };

  // ---- the view

  const openIds = (): Set<string> => locks.openIds();

  let buildStarted = 0;
  let buildApplied = 0;
  const rebuild = async (): Promise<void> => {
    const generation = ++buildStarted;
    // Which units there are: nothing open, so no folder and no item is read.
    const unitsOnly = await openVaultView(cache, { vmk, keyPair, open: new Set(), vaultKeys, memo, items: false });
    const units = unitsOnly.units;
    locks.setUnits(units, firstList ? { initial: true, restore } : {});
    const ownPassword = new Set(units.filter((u) => u.locked).map((u) => u.id));
    for (const id of openIds()) if (ownPassword.has(id) && !vaultKeys.has(id)) locks.close(id);
    for (const id of [...vaultKeys.keys()]) if (!locks.isOpen(id)) vaultKeys.delete(id);
    if (units.length > 0) firstList = false;
    let reportAllClosed = false;
    if (openIds().size > 0) allClosedReported = false;
    else if (!firstList && units.length > 0 && !allClosedReported) {
      allClosedReported = true;
      reportAllClosed = true;
    }
    const full = await openVaultView(cache, { vmk, keyPair, open: openIds(), vaultKeys, memo });
    // Rebuilds may overlap; the one started last stands.
    if (generation > buildApplied) {
      buildApplied = generation;
      view = full;
    }
    await summarise();
    warmSearchTexts();
    if (reportAllClosed) onAllClosed();
  };

  // The search texts of a new view are made just after it is shown, a slice at a time, so the first
  // keystroke finds them ready and the list does not wait for them.
  const SEARCH_SLICE = 2_500;
  let warming: VaultView | undefined;
  const warmSearchTexts = (): void => {
    if (warming === view) return;
    const target = (warming = view);
    const values = [...target.items.values()].map((item) => item.value);
    let next = 0;
    const slice = (): void => {
      if (view !== target) return;
      for (const end = Math.min(next + SEARCH_SLICE, values.length); next < end; next++) searchText(values[next]!);
      if (next < values.length) setTimeout(slice, 0);
    };
    setTimeout(slice, 0);
  };

  const rebuildAndTell = async (): Promise<void> => {
    await rebuild();
    onChange();
  };

  // ---- reads

  const visibleFolder = (folderId: string): OpenFolder | undefined => {
    const folder = view.folders.get(folderId);
    return folder && locks.isOpen(unitOf(folder)) ? folder : undefined;
  };

  const touchFolder = (folderId: string | undefined): void => {
    const folder = folderId === undefined ? undefined : view.folders.get(folderId);
    if (folder) locks.touch(unitOf(folder));
  };

  const pendingItem = (id: string, put: PendingPut): VaultItem => ({
    id,
    folderId: put.folderId,
    version: view.items.get(id)?.version ?? 0,
    value: put.value,
    pending: true,
  });

  // The list is kept until the view, the outbox summary or the open units change.
  let listed: { view: VaultView; pending: Pending; open: string; items: VaultItem[] } | undefined;
  const currentItems = (): VaultItem[] => {
    const open = [...openIds()].sort().join("\n");
    if (listed && listed.view === view && listed.pending === pending && listed.open === open) return listed.items;
    const { puts, deletes } = pending;
    const items: VaultItem[] = [];
    const placed = new Set<string>();
    for (const item of view.items.values()) {
      if (deletes.has(item.id) || !visibleFolder(item.folderId)) continue;
      const put = puts.get(item.id);
      if (put && visibleFolder(put.folderId)) {
        items.push(pendingItem(item.id, put));
        placed.add(item.id);
      } else {
        items.push(item);
      }
    }
    for (const [id, put] of puts) if (!placed.has(id) && visibleFolder(put.folderId)) items.push(pendingItem(id, put));
    listed = { view, pending, open, items };
    return items;
  };

  const findItem = (id: string): VaultItem | null => {
    if (pending.deletes.has(id)) return null;
    const put = pending.puts.get(id);
    if (put && visibleFolder(put.folderId)) return pendingItem(id, put);
    const cached = view.items.get(id);
    return cached && visibleFolder(cached.folderId) ? cached : null;
  };

  const touchHits = (hits: readonly VaultItem[]): void => {
    for (const folderId of new Set(hits.map((hit) => hit.folderId))) touchFolder(folderId);
  };

  const readable = (): VaultItem[] => currentItems().filter((item) => item.error === undefined);

  // ---- sync passes

  const pull = async (): Promise<void> => {
    const pulled = await syncOnce(http, cache);
    if (pulled.prefs) prefsStale = true;
  };

  const adoptPrefs = async (prefs: UserPrefs): Promise<void> => {
    locks.setPrefs(prefs);
    await cache.put(PREFS_RECORD, prefs);
  };

  const loadPrefsQuietly = async (): Promise<UserPrefs> => {
    const prefs = await loadSealedPrefs(http, vmk);
    await adoptPrefs(prefs);
    prefsStale = false;
    return prefs;
  };

  // The folder a push writes into: the current view's; else one of a closed ordinary unit; a folder
  // of a closed own-password vault makes its changes wait.
  const folderLookup = () => {
    let everyUnit: VaultView | undefined;
    return {
      reset: () => {
        everyUnit = undefined;
      },
      get: async (folderId: string): Promise<OutboxFolder | undefined> => {
        const here = view.folders.get(folderId);
        if (here) return here;
        everyUnit ??= await openVaultView(cache, { vmk, keyPair, vaultKeys, memo, items: false });
        const there = everyUnit.folders.get(folderId);
        if (there) return there;
        const vaultId = ownField(await cache.get(folderRecordKey(folderId)), "vaultId");
        if (typeof vaultId === "string" && ownField(await cache.get(vaultRecordKey(vaultId)), "locked") === true) {
          throw new ApiError(423, "vault_closed");
        }
        return undefined;
      },
    };
  };

  const pass = async (run: SyncResult): Promise<void> => {
    try {
      await pull();
      if (prefsStale) {
        try {
          await loadPrefsQuietly();
        } catch {
          // Tried again at the next pass.
        }
      }
      await rebuild();
      const folders = folderLookup();
      const pushed = await pushOutbox({
        http,
        cache,
        getFolder: folders.get,
        refresh: async () => {
          await pull();
          await rebuild();
          folders.reset();
        },
        newId,
        now,
      });
      if (pushed.sent > 0) await pull();
      run.sent += pushed.sent;
      run.conflicts.push(...pushed.conflicts);
      run.failed.push(...pushed.failed);
      if (pushed.sent > 0 || pushed.conflicts.length > 0 || pushed.failed.length > 0) onFlush(pushed);
      online = true;
    } catch (error) {
      if (!(isApiError(error) && error.status === 0)) {
        try {
          await rebuildAndTell();
        } catch {
          // The pass's own failure is the one to report.
        }
        throw error;
      }
      online = false;
    }
    await rebuildAndTell();
  };

  const sync = (): Promise<SyncResult> => {
    if (running) {
      again = true;
      return running;
    }
    const run: SyncResult = { online, sent: 0, conflicts: [], failed: [] };
    running = (async () => {
      try {
        do {
          again = false;
          await pass(run);
        } while (again);
        return { ...run, online };
      } finally {
        running = undefined;
      }
    })();
    return running;
  };

  const queue = async (change: OutboxChange): Promise<void> => {
    await queueChange(cache, change);
    await summarise();
    onChange();
    sync().catch(() => undefined);
  };

  // ---- preferences

  const refuseUnreadable = (prefs: UserPrefs): void => {
    if (prefsUnreadable(prefs)) throw new ApiError(409, "prefs_unreadable");
  };

  // The given prefs over the service's copy: a missing `fill` or `art` comes from the service's copy,
  // else from the manager's.
  const saveOver = async (prefs: unknown, service: UserPrefs): Promise<UserPrefs> => {
    const given = isJsonObject(prefs) ? prefs : {};
    const current = locks.prefs;
    const record: Record<string, unknown> = { ...given };
    const fill = given.fill ?? service.fill ?? current.fill;
    const art = given.art ?? service.art ?? current.art;
    if (fill === undefined) delete record.fill;
    else record.fill = fill;
    if (art === undefined) delete record.art;
    else record.art = art;
    const saved = await saveSealedPrefs(
      http,
      vmk,
      record,
      view.units.map((u) => u.id),
    );
    await adoptPrefs(saved);
    onChange();
    return saved;
  };

  // Preferences this client cannot read (damaged, or written by a newer client) are never overwritten.
  const readServicePrefs = async (): Promise<UserPrefs> => {
    const service = await loadSealedPrefs(http, vmk);
    refuseUnreadable(service);
    return service;
  };

  // ---- the client

  const client: VaultClient = {
    get online() {
      return online;
    },
    get vaults() {
      return [...view.vaults.values()];
    },
    get folders() {
      return [...view.folders.values()];
    },
    get units() {
      return view.units.map((unit) => ({ ...unit, closed: !locks.isOpen(unit.id), name: view.vaults.get(unit.id)?.name ?? "" }));
    },
    locks,
    get pendingCount() {
      return pending.puts.size + pending.deletes.size;
    },

    sync,

    items: () => [...currentItems()],

    item(id) {
      const found = findItem(id);
      if (found) touchFolder(found.folderId);
      return found;
    },

    search(query, { touch = true } = {}) {
      const hits = searchItems(currentItems(), query);
      if (touch && searchQuery(query) !== "") touchHits(hits);
      return hits;
    },

    match(pageUrl) {
      const hits = rankLogins(readable(), pageUrl).map((hit) => hit.it);
      touchHits(hits);
      return hits;
    },

    matchTiers(pageUrl) {
      const ranked = rankLogins(readable(), pageUrl);
      touchHits(ranked.map((hit) => hit.it));
      return ranked;
    },

    async save({ id, folderId, value }) {
      const itemId = typeof id === "string" && id !== "" ? id : newId();
      const current = findItem(itemId);
      const targetId = folderId ?? current?.folderId;
      touchFolder(targetId);
      const folder = targetId === undefined ? undefined : visibleFolder(targetId);
      // A folder whose key cannot be read could never take the change: refused now, not dropped later.
      if (!folder || folder.key === null) throw new ApiError(404, "not_found");
      if (folder.access === "read") throw new ApiError(403, "read_only");
      if (current && isNewer(current.value)) throw new ApiError(409, "newer_item");
      const base = view.items.get(itemId);
      let next = normaliseItem(value);
      if (isNewer(next)) throw new ApiError(409, "newer_item");
      if (next.v === 2) next = { ...next, updatedAt: now().toISOString() };
      const change: OutboxChange = {
        op: "put",
        itemId,
        folderId: folder.id,
        value: next,
        baseVersion: base?.version ?? 0,
      };
      if (base && base.error === undefined) change.baseValue = base.value;
      await queue(change);
      return itemId;
    },

    async remove(id) {
      const current = findItem(id);
      if (current) {
        touchFolder(current.folderId);
        if (view.folders.get(current.folderId)?.access === "read") throw new ApiError(403, "read_only");
      }
      await queue({ op: "delete", itemId: id });
    },

    async createFolder({ vaultId, name, parentId, kind = "list" }) {
      const trimmed = typeof name === "string" ? name.trim() : "";
      const length = [...trimmed].length;
      if (length < 1 || length > MAX_FOLDER_NAME) throw new ApiError(400, "bad_request");
      let ownerId = vaultId;
      if (parentId !== undefined && parentId !== null) {
        const parent = view.folders.get(parentId);
        if (!parent || parent.error !== undefined || parent.vaultId === null) throw new ApiError(404, "not_found");
        ownerId = parent.vaultId;
      }
      const vault = ownerId === undefined ? undefined : view.vaults.get(ownerId);
      if (!vault || vault.error !== undefined || vault.key === null) throw new ApiError(404, "not_found");
      if (vault.kind !== "personal" && vault.role !== "owner") throw new ApiError(403, "read_only");
      locks.touch(vault.id);
      const id = newId();
      const keys = await newFolderKeys(vault.key, id, trimmed, kind === "folder" ? "folder" : "list");
      const body: Record<string, unknown> = {
        id,
        wrappedFolderKey: keys.wrappedFolderKey,
        encryptedName: keys.encryptedName,
        vaultKeyVersion: vault.keyVersion,
      };
      if (parentId !== undefined && parentId !== null) body.parentId = parentId;
      await http.post(`/api/vaults/${encodeURIComponent(vault.id)}/folders`, body);
      await sync();
      return id;
    },

    async deleteFolder(id) {
      try {
        await http.del(`/api/folders/${encodeURIComponent(id)}`);
      } catch (error) {
        if (!(isApiError(error) && error.status === 404)) throw error;
      }
      await sync();
    },

    async ensureBaseList(name) {
      const named = (): OpenVault[] => client.vaults.filter((v) => v.kind === "personal" && v.error === undefined && v.name === name);
      let home = named().find((v) => v.key !== null);
      if (!home) {
        try {
          await sync();
        } catch {
          // Answered from what the cache holds.
        }
        home = named().find((v) => v.key !== null);
      }
      if (!home) {
        // The vault is there but closed: a second one of the same name would split the user's items.
        if (named().length > 0) throw new ApiError(423, "vault_closed");
        const id = newId();
        const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
        await http.post("/api/vaults", {
          id,
          kind: "personal",
          encryptedName: await encryptJson(vaultKey, id, { name }),
          keyWrapped: wrappedVaultKey,
        });
        await sync();
        home = view.vaults.get(id);
        if (!home || home.key === null) throw new ApiError(409, "not_ready");
      }
      const homeId = home.id;
      const top = client.folders.find((f) => f.vaultId === homeId && f.parentId === null && f.error === undefined && f.name === name);
      return top ? top.id : client.createFolder({ vaultId: homeId, name });
    },

    async openUnit(unitId, proof = {}) {
      const record = await cache.get(vaultRecordKey(unitId));
      let given: UnitProof = proof;
      if (ownField(record, "locked") === true) {
        given = {};
        if (typeof proof.password === "string") {
          try {
            const key = await unwrapWithPassword(
              ownField(record, "keyWrapped") as string,
              ownField(record, "lockKdf") as KdfParams,
              proof.password,
            );
            vaultKeys.set(unitId, key);
            given = { vaultKey: key };
          } catch (error) {
            if (!(error instanceof CryptoError && error.code === "UNWRAP_FAILED")) throw error;
            given = { wrongPassword: true };
          }
        }
      }
      const answer = await locks.open(unitId, given);
      if (answer.ok) {
        allClosedReported = false;
        await rebuildAndTell();
      } else if (answer.lockAll) {
        vaultKeys.clear();
        // The rebuild finds nothing open and reports it (once).
        await rebuildAndTell();
      }
      return answer;
    },

    async closeUnit(unitId) {
      if (!locks.isOpen(unitId)) return;
      locks.close(unitId);
      vaultKeys.delete(unitId);
      await rebuildAndTell();
    },

    vaultKey(unitId) {
      return locks.isOpen(unitId) ? (vaultKeys.get(unitId) ?? null) : null;
    },

    async lockTick() {
      const ticked = locks.tick();
      if (ticked.closed.length > 0) {
        for (const id of ticked.closed) vaultKeys.delete(id);
        await rebuildAndTell();
      }
      return ticked;
    },

    setPrefs(prefs) {
      locks.setPrefs(prefs);
    },

    async loadPrefs() {
      const prefs = await loadPrefsQuietly();
      onChange();
      return prefs;
    },

    async savePrefs(prefs) {
      // Anything but a version-1 record would normalise to the empty default and wipe what the
      // service keeps (fill choices, pictures): refused instead.
      if (!isJsonObject(prefs) || prefs.v !== 1 || !isJsonObject(prefs.units)) throw new ApiError(400, "bad_request");
      return saveOver(prefs, await readServicePrefs());
    },

    async setVaultArt(unitId, picture) {
      const service = await readServicePrefs();
      const art = Object.entries(service.art ?? {}).filter(([id]) => id !== unitId);
      if (typeof picture === "string" && picture !== "") art.push([unitId, picture]);
      return saveOver({ v: 1, units: service.units, art: Object.fromEntries(art) }, service);
    },

    async wipe() {
      await store.clear();
      view = emptyView();
      pending = { puts: new Map(), deletes: new Set() };
    },
  };

  await rebuild();
  return client;
}
