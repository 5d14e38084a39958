// Delta sync: one pull of everything changed since the stored cursor, applied to the encrypted cache
// as one batch (tombstones, delivered records, then the new cursor), so a pass lands whole or not at
// all. Nothing is decrypted here but the cached folder, item and file records that a withdrawal may
// take with it, and the outbox is never touched.
import { isJsonObject } from "../../json";
import { ApiError, type HttpClient } from "../../service";
import type { CacheWrite, EncryptedCache } from "../store/encrypted-cache";
import {
  CURSOR_RECORD,
  FILE_PREFIX,
  FOLDER_PREFIX,
  ITEM_PREFIX,
  SHARED_PREFIX,
  SYNCED_PREFIXES,
  fileKey,
  folderKey,
  itemKey,
  sharedKey,
  vaultKey,
} from "../store/record-keys";
import { isSendableCursor } from "./sync-cursor";
import type { SyncDelta, Tombstone } from "./sync-records";

export interface SyncOnceResult {
  reset: boolean;
  prefs: boolean;
  /** Delivered vaults, folders, shared folders, items and files, plus tombstones. */
  changed: number;
}

/** The cursor of a cache that has never pulled. */
export const FIRST_CURSOR = "0";

const LISTS = ["vaults", "folders", "shared", "items", "files"] as const;
const ID_FIELD = { vaults: "id", folders: "id", shared: "folderId", items: "id", files: "id" } as const;

function badAnswer(why: string): never {
  throw new ApiError(502, "bad_sync_answer", { why });
}

// Refuses an answer the cache could not hold faithfully (a record without its id would land under
// a wrong key), before anything is changed.
export function readSyncDelta(answer: unknown): SyncDelta {
  if (!isJsonObject(answer)) badAnswer("not an object");
  for (const list of LISTS) {
    const records = answer[list];
    if (!Array.isArray(records)) badAnswer(`${list} is not a list`);
    for (const record of records) {
      const id = isJsonObject(record) ? record[ID_FIELD[list]] : undefined;
      if (typeof id !== "string" || id === "") badAnswer(`a record of ${list} has no ${ID_FIELD[list]}`);
    }
  }
  const tombstones = answer.tombstones;
  if (tombstones !== undefined && tombstones !== null) {
    if (!Array.isArray(tombstones)) badAnswer("tombstones is not a list");
    for (const t of tombstones) {
      if (!isJsonObject(t) || typeof t.kind !== "string" || typeof t.id !== "string") badAnswer("a tombstone lacks kind or id");
    }
  }
  const cursor = answer.cursor;
  if (typeof cursor !== "string" && !(typeof cursor === "number" && Number.isFinite(cursor))) badAnswer("no cursor");
  if (!isSendableCursor(String(cursor))) badAnswer("a cursor that cannot be sent back");
  return { ...(answer as unknown as SyncDelta), cursor: String(cursor), reset: answer.reset === true };
}

function idOf(key: string, prefix: string): string {
  return key.slice(prefix.length);
}

function folderIdOf(value: unknown): unknown {
  return isJsonObject(value) ? value.folderId : undefined;
}

// The cached folders, shared folders and folder-to-vault map as tombstones see them during one pass;
// each is read at most once, and only when a tombstone needs it.
class PassView {
  private folders?: Set<string>;
  private shares?: Set<string>;
  private vaultOfFolder?: Map<string, unknown>;

  constructor(private readonly cache: EncryptedCache) {}

  async folderIds(): Promise<Set<string>> {
    this.folders ??= new Set((await this.cache.keys(FOLDER_PREFIX)).map((k) => idOf(k, FOLDER_PREFIX)));
    return this.folders;
  }

  async sharedIds(): Promise<Set<string>> {
    this.shares ??= new Set((await this.cache.keys(SHARED_PREFIX)).map((k) => idOf(k, SHARED_PREFIX)));
    return this.shares;
  }

  async foldersOfVault(vaultId: string): Promise<string[]> {
    if (!this.vaultOfFolder) {
      const present = await this.folderIds();
      const listed = new Map<string, unknown>();
      for (const [key, value] of await this.cache.list(FOLDER_PREFIX)) {
        listed.set(idOf(key, FOLDER_PREFIX), isJsonObject(value) ? value.vaultId : undefined);
      }
      // Records dropped as unreadable by that listing are gone from the cache as well.
      for (const id of [...present]) if (!listed.has(id)) present.delete(id);
      this.vaultOfFolder = listed;
    }
    const present = await this.folderIds();
    return [...this.vaultOfFolder].filter(([id, vault]) => vault === vaultId && present.has(id)).map(([id]) => id);
  }
}

// Applies the tombstones in order, adding their writes to `writes`. Lists here are as long as the
// service makes them, so they are never spread into an argument list.
async function addTombstoneWrites(cache: EncryptedCache, tombstones: readonly Tombstone[], writes: CacheWrite[]): Promise<void> {
  const vanished = new Set<string>();
  const view = new PassView(cache);
  for (const { kind, id } of tombstones) {
    switch (kind) {
      case "member": {
        writes.push({ op: "delete", key: vaultKey(id) });
        const folders = await view.foldersOfVault(id);
        const present = await view.folderIds();
        for (const folderId of folders) {
          writes.push({ op: "delete", key: folderKey(folderId) });
          present.delete(folderId);
          vanished.add(folderId);
        }
        break;
      }
      case "share":
        writes.push({ op: "delete", key: sharedKey(id) });
        (await view.sharedIds()).delete(id);
        vanished.add(id);
        break;
      case "folder":
        writes.push({ op: "delete", key: folderKey(id) });
        (await view.folderIds()).delete(id);
        vanished.add(id);
        break;
      case "item":
        writes.push({ op: "delete", key: itemKey(id) });
        break;
      case "file":
        writes.push({ op: "delete", key: fileKey(id) });
        break;
      default:
        // A kind this client does not know yet: ignored.
        break;
    }
  }
  // A folder still reachable another way (its own vault, or a direct share) keeps its contents.
  const folders = await view.folderIds();
  const shares = await view.sharedIds();
  const gone = [...vanished].filter((id) => !folders.has(id) && !shares.has(id));
  if (gone.length > 0) {
    const goneSet = new Set(gone);
    for (const prefix of [ITEM_PREFIX, FILE_PREFIX]) {
      for (const [key, value] of await cache.list(prefix)) {
        const folderId = folderIdOf(value);
        if (typeof folderId === "string" && goneSet.has(folderId)) writes.push({ op: "delete", key });
      }
    }
  }
}

function addDeliveredWrites(delta: SyncDelta, writes: CacheWrite[]): void {
  for (const vault of delta.vaults) writes.push({ op: "put", key: vaultKey(vault.id), value: vault });
  for (const folder of delta.folders) writes.push({ op: "put", key: folderKey(folder.id), value: folder });
  for (const shared of delta.shared) writes.push({ op: "put", key: sharedKey(shared.folderId), value: shared });
  for (const item of delta.items) writes.push({ op: "put", key: itemKey(item.id), value: item });
  for (const file of delta.files) writes.push({ op: "put", key: fileKey(file.id), value: file });
}

async function applyDelta(cache: EncryptedCache, answer: unknown, droppedMark: number): Promise<SyncDelta> {
  const delta = readSyncDelta(answer);
  const writes: CacheWrite[] = [];
  if (delta.reset) {
    for (const prefix of SYNCED_PREFIXES) writes.push({ op: "deletePrefix", prefix });
    writes.push({ op: "delete", key: CURSOR_RECORD });
  } else {
    await addTombstoneWrites(cache, delta.tombstones ?? [], writes);
  }
  addDeliveredWrites(delta, writes);
  // A record dropped as unreadable during this pass (or while it ran) came before this cursor and
  // would never be delivered again: then the cursor is deleted instead, and the next pull is full.
  await cache.write(writes, { cursor: { value: delta.cursor, droppedMark } });
  return delta;
}

/** Applies one SyncDelta to the cache. */
export async function applySyncDelta(cache: EncryptedCache, delta: unknown): Promise<void> {
  await applyDelta(cache, delta, cache.droppedCount);
}

const pullSince = (http: HttpClient, cursor: string): Promise<unknown> =>
  http.get(`/api/sync?since=${encodeURIComponent(cursor)}`);

// The stored cursor, or the first one. A stored cursor that cannot be sent is dropped at once, so it
// cannot fail a later pull again.
async function storedCursor(cache: EncryptedCache): Promise<string> {
  const stored = await cache.get(CURSOR_RECORD);
  if (stored === undefined || stored === "") return FIRST_CURSOR;
  if (isSendableCursor(stored)) return stored;
  await cache.delete(CURSOR_RECORD);
  return FIRST_CURSOR;
}

/**
 * One pull: GET /api/sync since the stored cursor, applied to the cache. When the service refuses
 * the cursor (400, the request carries nothing else), the cursor is dropped and the pull starts over
 * from the first one, instead of failing every pass from now on.
 */
export async function syncOnce(http: HttpClient, cache: EncryptedCache): Promise<SyncOnceResult> {
  const since = await storedCursor(cache);
  const droppedMark = cache.droppedCount;
  let answer: unknown;
  try {
    answer = await pullSince(http, since);
  } catch (error) {
    if (since === FIRST_CURSOR || !(error instanceof ApiError) || error.status !== 400) throw error;
    await cache.delete(CURSOR_RECORD);
    answer = await pullSince(http, FIRST_CURSOR);
  }
  const delta = await applyDelta(cache, answer, droppedMark);
  const changed =
    delta.vaults.length +
    delta.folders.length +
    delta.shared.length +
    delta.items.length +
    delta.files.length +
    (delta.tombstones?.length ?? 0);
  return { reset: delta.reset, prefs: delta.prefs === true, changed };
}
