// The outbox: item changes wait in the encrypted cache, merged per item, and are pushed in queue order
// during the next sync pass. A change is never lost to a version conflict: when the service's copy has
// moved on, the local change is written as a separate conflict copy.
//
// Every change to the outbox (queuing, and settling an entry after it was sent) runs one at a time per
// cache, so two changes queued at once cannot take the same sequence number or undo each other's
// merge.
import { CryptoError, decryptJson, encryptJson } from "../../crypto";
import { isJsonObject, ownField } from "../../json";
import { conflictCopy, normaliseItem, sameItem, type AnyItemValue } from "../../items";
import { ApiError, isApiError, type HttpClient } from "../../service";
import type { CacheWrite, EncryptedCache } from "../store/encrypted-cache";
import { OUTBOX_PREFIX, itemKey, outboxKey, outboxSequence } from "../store/record-keys";

export interface OutboxPut {
  op: "put";
  itemId: string;
  folderId: string;
  value: unknown;
  /** The service version the change is based on; 0 for an item the service does not have yet. */
  baseVersion: number;
  /** The service copy the change is based on; absent for a new item or an unreadable cached copy. */
  baseValue?: unknown;
  /** 0 when queued, increased by 1 at each merge. */
  rev: number;
}

export interface OutboxDelete {
  op: "delete";
  itemId: string;
  rev: number;
}

export type OutboxEntry = OutboxPut | OutboxDelete;

export type OutboxChange = Omit<OutboxPut, "rev"> | Omit<OutboxDelete, "rev">;

export interface PushResult {
  sent: number;
  conflicts: { itemId: string; copyId: string }[];
  failed: { itemId: string; code: string }[];
}

/** An open folder as the push needs it. */
export interface OutboxFolder {
  id: string;
  key: Uint8Array | null;
  keyVersion: number;
}

export interface PushOptions {
  http: HttpClient;
  cache: EncryptedCache;
  /** The open folder, or none; may fail with ApiError(423, "vault_closed"). */
  getFolder: (folderId: string) => Promise<OutboxFolder | undefined> | OutboxFolder | undefined;
  /** Pulls from the service and rebuilds the view. */
  refresh: () => Promise<void>;
  newId: () => string;
  now: () => Date | number;
}

const CONFLICT_ATTEMPTS = 3;

// ---- per-cache state: the in-flight mark, the queue of outbox changes, the highest number given

interface OutboxState {
  inFlight?: string;
  tail: Promise<unknown>;
  highest: number;
}

const states = new WeakMap<EncryptedCache, OutboxState>();

function stateOf(cache: EncryptedCache): OutboxState {
  let state = states.get(cache);
  if (!state) states.set(cache, (state = { tail: Promise.resolve(), highest: 0 }));
  return state;
}

// Runs the step after every outbox change queued before it; a failed step does not stop later ones.
function serialised<T>(cache: EncryptedCache, step: () => Promise<T>): Promise<T> {
  const state = stateOf(cache);
  const run = state.tail.then(step, step);
  state.tail = run.catch(() => undefined);
  return run;
}

/** The key of the entry being sent now, if any (in memory only). */
export function outboxInFlight(cache: EncryptedCache): string | undefined {
  return states.get(cache)?.inFlight;
}

// ---- reading entries

function readEntry(value: unknown): OutboxEntry | undefined {
  if (!isJsonObject(value) || typeof value.itemId !== "string") return undefined;
  const rev = typeof value.rev === "number" && Number.isSafeInteger(value.rev) ? value.rev : 0;
  if (value.op === "delete") return { op: "delete", itemId: value.itemId, rev };
  if (value.op !== "put" || typeof value.folderId !== "string") return undefined;
  const baseVersion = typeof value.baseVersion === "number" && Number.isSafeInteger(value.baseVersion) ? value.baseVersion : 0;
  const entry: OutboxPut = { op: "put", itemId: value.itemId, folderId: value.folderId, value: value.value, baseVersion, rev };
  if (Object.hasOwn(value, "baseValue") && value.baseValue !== undefined) entry.baseValue = value.baseValue;
  return entry;
}

/** The outbox in queue order, with the entries that cannot be read as such left out. */
export async function listOutbox(cache: EncryptedCache): Promise<[string, OutboxEntry][]> {
  const entries: [string, OutboxEntry][] = [];
  for (const [key, value] of await cache.list(OUTBOX_PREFIX)) {
    const entry = readEntry(value);
    if (entry) entries.push([key, entry]);
  }
  return entries;
}

// The number after the last entry, and never one given before while this cache is open, so a key
// cannot come back while a push still holds the entry that had it.
async function nextKey(cache: EncryptedCache, state: OutboxState): Promise<string> {
  for (const key of await cache.keys(OUTBOX_PREFIX)) {
    const sequence = outboxSequence(key);
    if (sequence !== undefined && sequence > state.highest) state.highest = sequence;
  }
  state.highest += 1;
  return outboxKey(state.highest);
}

// ---- queuing

/** Adds a change by the merge rules: one waiting put per item, a delete replaces what waits. */
export function queueChange(cache: EncryptedCache, change: OutboxChange): Promise<void> {
  return serialised(cache, async () => {
    const state = stateOf(cache);
    const same = (await listOutbox(cache)).filter(([, entry]) => entry.itemId === change.itemId);
    const writes: CacheWrite[] = [];
    if (change.op === "put") {
      const waiting = same.filter((pair): pair is [string, OutboxPut] => pair[1].op === "put").at(-1);
      if (waiting) {
        // Merged in place, even while it is being sent: the push sees the new rev and sends it again.
        const [key, put] = waiting;
        await cache.write([{ op: "put", key, value: { ...put, value: change.value, folderId: change.folderId, rev: put.rev + 1 } }]);
        return;
      }
      for (const [key, entry] of same) if (entry.op === "delete" && key !== state.inFlight) writes.push({ op: "delete", key });
      const put: OutboxPut = { ...change, rev: 0 };
      if (put.baseValue === undefined) delete put.baseValue;
      writes.push({ op: "put", key: await nextKey(cache, state), value: put });
    } else {
      let neverSent = false;
      for (const [key, entry] of same) {
        writes.push({ op: "delete", key });
        if (entry.op === "put" && entry.baseVersion === 0 && key !== state.inFlight) neverSent = true;
      }
      // A new item removed before it reached the service: nothing to tell the service.
      if (!neverSent) writes.push({ op: "put", key: await nextKey(cache, state), value: { op: "delete", itemId: change.itemId, rev: 0 } });
    }
    await cache.write(writes);
  });
}

// ---- sending

interface Written {
  itemId: string;
  value: AnyItemValue;
  version: number;
}

const isCode = (error: unknown, code: string): error is ApiError => isApiError(error) && error.code === code;

// A version conflict; a 409 on a write of a new item (version 0) counts as one too.
function isConflict(error: unknown, version: number): boolean {
  if (!isApiError(error)) return false;
  if (error.code === "version_conflict") return true;
  return version === 0 && error.status === 409 && error.code !== "stale_key" && error.code !== "vault_closed";
}

// The version an accepted write answers; anything else is a service failure, so the entry waits.
function answeredVersion(answer: unknown): number {
  const version = ownField(answer, "version");
  if (!isJsonObject(answer) || typeof version !== "number" || !Number.isSafeInteger(version) || version < 1) {
    throw new ApiError(502, "bad_answer", { why: "an item write answered no version" });
  }
  return version;
}

const itemPath = (id: string): string => `/api/items/${encodeURIComponent(id)}`;

function notFound(): never {
  throw new ApiError(404, "not_found");
}

async function folderWithKey(options: PushOptions, folderId: string): Promise<OutboxFolder & { key: Uint8Array }> {
  const folder = await options.getFolder(folderId);
  if (!folder || !folder.key) notFound();
  return folder as OutboxFolder & { key: Uint8Array };
}

interface PutSender {
  options: PushOptions;
  entry: OutboxPut;
  value: AnyItemValue;
  conflicts: PushResult["conflicts"];
}

async function write(s: PutSender, folder: OutboxFolder & { key: Uint8Array }, itemId: string, value: AnyItemValue, version: number): Promise<Written> {
  const { http, cache } = s.options;
  const ciphertext = await encryptJson(folder.key, itemId, value);
  const answer = await http.put(itemPath(itemId), { folderId: folder.id, ciphertext, version, keyVersion: folder.keyVersion });
  const written = answeredVersion(answer);
  await cache.put(itemKey(itemId), { id: itemId, folderId: folder.id, ciphertext, version: written });
  return { itemId, value, version: written };
}

// The service's copy of the item in its folder: its value and version, or undefined when it is not
// there or cannot be read.
async function serviceCopy(s: PutSender, folder: OutboxFolder & { key: Uint8Array }): Promise<{ value: AnyItemValue; version: number } | undefined> {
  const answer = await s.options.http.get(`/api/folders/${encodeURIComponent(folder.id)}/items`);
  const items = ownField(answer, "items");
  const found = Array.isArray(items) ? items.find((item) => ownField(item, "id") === s.entry.itemId) : undefined;
  if (found === undefined) return undefined;
  const version = ownField(found, "version");
  if (typeof version !== "number" || !Number.isSafeInteger(version) || version < 1) return undefined;
  try {
    return { value: normaliseItem(await decryptJson(folder.key, s.entry.itemId, ownField(found, "ciphertext"))), version };
  } catch (error) {
    if (error instanceof CryptoError) return undefined;
    throw error;
  }
}

// Re-bases the change when only the service's version moved; otherwise keeps it as a conflict copy.
async function settleConflict(s: PutSender, folder: OutboxFolder & { key: Uint8Array }): Promise<Written> {
  for (let attempt = 0; attempt < CONFLICT_ATTEMPTS; attempt++) {
    const theirs = await serviceCopy(s, folder);
    if (!theirs) break;
    if (sameItem(theirs.value, s.value)) return { itemId: s.entry.itemId, value: s.value, version: theirs.version };
    if (s.entry.baseValue === undefined || !sameItem(theirs.value, s.entry.baseValue)) break;
    try {
      return await write(s, folder, s.entry.itemId, s.value, theirs.version);
    } catch (error) {
      if (!isCode(error, "version_conflict")) throw error;
    }
  }
  const copyId = s.options.newId();
  const copy = conflictCopy(s.value, s.options.now());
  const written = await write(s, folder, copyId, copy, 0);
  s.conflicts.push({ itemId: s.entry.itemId, copyId });
  return written;
}

async function sendPut(options: PushOptions, entry: OutboxPut, conflicts: PushResult["conflicts"]): Promise<Written> {
  const s: PutSender = { options, entry, value: normaliseItem(entry.value), conflicts };
  let folder = await folderWithKey(options, entry.folderId);
  try {
    return await write(s, folder, entry.itemId, s.value, entry.baseVersion);
  } catch (error) {
    if (isCode(error, "stale_key")) {
      await options.refresh();
      folder = await folderWithKey(options, entry.folderId);
      try {
        return await write(s, folder, entry.itemId, s.value, entry.baseVersion);
      } catch (again) {
        // A conflict on the write under the new key is still a conflict: it keeps the change too.
        if (!isConflict(again, entry.baseVersion)) throw again;
        return settleConflict(s, folder);
      }
    }
    if (!isConflict(error, entry.baseVersion)) throw error;
    return settleConflict(s, folder);
  }
}

async function sendDelete(options: PushOptions, key: string, entry: OutboxDelete): Promise<void> {
  try {
    await options.http.del(itemPath(entry.itemId));
  } catch (error) {
    if (!(isApiError(error) && error.status === 404)) throw error;
  }
  await serialised(options.cache, () => options.cache.write([{ op: "delete", key: itemKey(entry.itemId) }, { op: "delete", key }]));
}

// After a put was sent: drop the entry, or keep a change merged into it meanwhile, now based on what
// the service holds (and turned into a conflict copy when the sent change became one).
function settlePut(options: PushOptions, key: string, sent: OutboxPut, written: Written): Promise<void> {
  const { cache } = options;
  return serialised(cache, async () => {
    const current = readEntry(await cache.get(key));
    if (!current || current.op !== "put" || current.itemId !== sent.itemId) return;
    if (current.rev === sent.rev) {
      await cache.delete(key);
      return;
    }
    const becameCopy = written.itemId !== sent.itemId;
    const kept: OutboxPut = {
      ...current,
      itemId: written.itemId,
      value: becameCopy ? conflictCopy(current.value, options.now()) : current.value,
      baseVersion: written.version,
      baseValue: written.value,
    };
    await cache.write([{ op: "put", key, value: kept }]);
  });
}

// Marks the entry as being sent, reading it again: a change queued since the push listed the outbox
// may have merged it or taken it away.
function takeEntry(cache: EncryptedCache, key: string, itemId: string): Promise<OutboxEntry | undefined> {
  return serialised(cache, async () => {
    const entry = readEntry(await cache.get(key));
    if (!entry || entry.itemId !== itemId) return undefined;
    stateOf(cache).inFlight = key;
    return entry;
  });
}

/** Sends the outbox as it stands at the start, in queue order, and answers what became of it. */
export async function pushOutbox(options: PushOptions): Promise<PushResult> {
  const { cache } = options;
  const result: PushResult = { sent: 0, conflicts: [], failed: [] };
  const state = stateOf(cache);
  for (const [key, listed] of await listOutbox(cache)) {
    const entry = await takeEntry(cache, key, listed.itemId);
    if (!entry) continue;
    try {
      if (entry.op === "delete") {
        await sendDelete(options, key, entry);
      } else {
        const written = await sendPut(options, entry, result.conflicts);
        await settlePut(options, key, entry, written);
      }
      result.sent += 1;
    } catch (error) {
      // A closed own-password vault: its changes wait, the others go on.
      if (isCode(error, "vault_closed")) continue;
      // Offline, rate-limited or a service failure: this and every later change wait for the next push.
      if (isApiError(error) && (error.status === 0 || error.status === 429 || error.status >= 500)) break;
      result.failed.push({ itemId: entry.itemId, code: isApiError(error) ? error.code : "error" });
      await serialised(cache, () => cache.delete(key));
    } finally {
      state.inFlight = undefined;
    }
  }
  return result;
}
