// EncryptedCache: the record store seen through a random cache key. Every value lies on disk only as
// EncryptedJson bound to its record key; the cache key itself lies wrapped under the vault master key.
import { CryptoError, cacheRecordOpener, decryptCacheRecord, encryptCacheRecord, newCacheKey, openCacheKey } from "../../crypto";
import { deepFreeze } from "./deep-freeze";
import { CACHE_KEY_RECORD, CURSOR_RECORD } from "./record-keys";
import { keyInPrefix, type RecordStore, type RecordWrite } from "./record-store";

/** A change of a cache batch: puts carry the plain value, which the cache encrypts. */
export type CacheWrite = RecordWrite;

export interface CacheWriteOptions {
  /**
   * Stores the sync cursor as the batch's last change, but only when no unreadable record has been
   * dropped since `droppedMark` (a reading of `droppedCount`); otherwise the stored cursor is deleted,
   * so that the next pull starts from the beginning and brings the dropped records back.
   */
  cursor?: { value: string; droppedMark: number };
}

export interface EncryptedCache {
  get(key: string): Promise<unknown>;
  put(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  /** Decrypted [key, value] pairs of the prefix, in key order, without those that cannot be read. */
  list(prefix: string): Promise<[string, unknown][]>;
  /** The stored keys of the prefix, in key order, without decrypting anything. */
  keys(prefix: string): Promise<string[]>;
  /** Removes every record except the wrapped cache key, which serves on. */
  reset(): Promise<void>;
  /** Encrypts the puts, then applies the whole batch in one transaction. */
  write(writes: readonly CacheWrite[], options?: CacheWriteOptions): Promise<void>;
  /** How many unreadable records this cache has dropped so far (only ever grows). */
  readonly droppedCount: number;
  /**
   * A number that moves on whenever a write through this cache that may have changed a record of the
   * prefix has settled. A listing begun while it stays the same reads what a listing read before.
   */
  revision(prefix: string): number;
}

export interface EncryptedCacheOptions {
  /**
   * Keeps each decrypted value while its stored text stays the same, so reading a record again costs
   * a look-up instead of a decryption. Values read through such a cache are frozen and shared between
   * readers. The vault client makes one per unlock, so the decrypted values go with it at lock.
   */
  memo?: boolean;
}

function refuseKeyRecord(key: string): void {
  if (key === CACHE_KEY_RECORD) throw new Error(`${CACHE_KEY_RECORD} is kept by the cache itself`);
}

// Reads the stored cache key; anything that does not unwrap (another account's, a damaged one)
// means the cache cannot be read: it starts empty under a new key.
async function openKey(store: RecordStore, vmk: Uint8Array): Promise<Uint8Array> {
  const wrapped = await store.get(CACHE_KEY_RECORD);
  if (wrapped !== undefined) {
    try {
      return await openCacheKey(vmk, wrapped as string);
    } catch (error) {
      if (!(error instanceof CryptoError)) throw error;
    }
  }
  const { cacheKey, wrappedCacheKey } = await newCacheKey(vmk);
  await store.write([
    { op: "deletePrefix", prefix: "" },
    { op: "put", key: CACHE_KEY_RECORD, value: wrappedCacheKey },
  ]);
  return cacheKey;
}

export async function createEncryptedCache(
  store: RecordStore,
  vmk: Uint8Array,
  options: EncryptedCacheOptions = {},
): Promise<EncryptedCache> {
  const cacheKey = await openKey(store, vmk);
  const wrappedKey = await store.get(CACHE_KEY_RECORD);
  let droppedCount = 0;
  // Record key -> the stored text last read or written there and its value. Keyed by record key, so a
  // text copied to another key is still decrypted there (and found unreadable), and a record holds
  // one entry however often it changes.
  const memo = options.memo ? new Map<string, { stored: unknown; value: unknown }>() : undefined;

  // Prefix -> its revision, counted from the first time a reader asks for it.
  const revisions = new Map<string, number>();
  const touches = (write: RecordWrite, prefix: string): boolean =>
    write.op === "deletePrefix" ? keyInPrefix(prefix, write.prefix) || keyInPrefix(write.prefix, prefix) : keyInPrefix(write.key, prefix);
  // Counted once the write has settled (failed ones too): a listing begun after that sees it.
  const written = async (writes: readonly RecordWrite[], done: Promise<void>): Promise<void> => {
    try {
      await done;
    } finally {
      for (const [prefix, revision] of revisions) if (writes.some((w) => touches(w, prefix))) revisions.set(prefix, revision + 1);
    }
  };

  const forget = (write: RecordWrite): void => {
    if (!memo || write.op === "put") return;
    if (write.op === "delete") {
      memo.delete(write.key);
      return;
    }
    for (const key of [...memo.keys()]) if (keyInPrefix(key, write.prefix)) memo.delete(key);
  };

  // Remembers what a put stores; the value is copied through JSON, as a decryption would give it.
  const remember = (key: string, stored: string, value: unknown): void => {
    memo?.set(key, { stored, value: deepFreeze(JSON.parse(JSON.stringify(value)) as unknown) });
  };

  // Undefined when the stored value cannot be read under its key.
  const readable = async (key: string, stored: unknown): Promise<{ value: unknown } | undefined> => {
    const known = memo?.get(key);
    if (known && known.stored === stored) return { value: known.value };
    try {
      return kept(key, stored, await decryptCacheRecord(cacheKey, key, stored as string));
    } catch (error) {
      if (error instanceof CryptoError) return undefined;
      throw error;
    }
  };

  const kept = (key: string, stored: unknown, value: unknown): { value: unknown } => {
    if (memo) memo.set(key, { stored, value: deepFreeze(value) });
    return { value };
  };

  // The dropped records and the cursor go together, so the next pull fetches everything again.
  const drop = (keys: readonly string[]): Promise<void> => {
    droppedCount += keys.length;
    for (const key of keys) memo?.delete(key);
    const writes: RecordWrite[] = keys.map((key) => ({ op: "delete", key }));
    if (!keys.includes(CURSOR_RECORD)) writes.push({ op: "delete", key: CURSOR_RECORD });
    return written(writes, store.write(writes));
  };

  const encrypt = async (write: CacheWrite): Promise<RecordWrite> => {
    if (write.op === "deletePrefix") return write;
    refuseKeyRecord(write.key);
    if (write.op === "delete") return write;
    const stored = await encryptCacheRecord(cacheKey, write.key, write.value);
    remember(write.key, stored, write.value);
    return { op: "put", key: write.key, value: stored };
  };

  return {
    get droppedCount() {
      return droppedCount;
    },
    revision(prefix) {
      const known = revisions.get(prefix);
      if (known !== undefined) return known;
      revisions.set(prefix, 0);
      return 0;
    },
    async get(key) {
      refuseKeyRecord(key);
      const stored = await store.get(key);
      if (stored === undefined) return undefined;
      const read = await readable(key, stored);
      if (read) return read.value;
      await drop([key]);
      return undefined;
    },
    async put(key, value) {
      refuseKeyRecord(key);
      const stored = await encryptCacheRecord(cacheKey, key, value);
      remember(key, stored, value);
      await written([{ op: "put", key, value: stored }], store.put(key, stored));
    },
    async delete(key) {
      refuseKeyRecord(key);
      memo?.delete(key);
      await written([{ op: "delete", key }], store.delete(key));
    },
    async list(prefix) {
      const out: [string, unknown][] = [];
      const unreadable: string[] = [];
      const entries = await store.entries(prefix);
      // Every record is opened in this one turn of the event loop: a listing of thousands of records
      // would otherwise wait its turn once (or more) per record.
      const open = await cacheRecordOpener(cacheKey);
      for (const [key, stored] of entries) {
        if (key === CACHE_KEY_RECORD) continue;
        const known = memo?.get(key);
        if (known && known.stored === stored) {
          out.push([key, known.value]);
          continue;
        }
        try {
          out.push([key, kept(key, stored, open(key, stored as string)).value]);
        } catch (error) {
          if (!(error instanceof CryptoError)) throw error;
          unreadable.push(key);
        }
      }
      if (unreadable.length > 0) await drop(unreadable);
      return out;
    },
    async keys(prefix) {
      return (await store.keys(prefix)).filter((key) => key !== CACHE_KEY_RECORD);
    },
    async reset() {
      memo?.clear();
      const writes: RecordWrite[] = [
        { op: "deletePrefix", prefix: "" },
        { op: "put", key: CACHE_KEY_RECORD, value: wrappedKey },
      ];
      await written(writes, store.write(writes));
    },
    async write(writes, options = {}) {
      for (const write of writes) forget(write);
      const prepared = await Promise.all(writes.map(encrypt));
      const cursor = options.cursor;
      if (cursor) {
        const sealed = await encryptCacheRecord(cacheKey, CURSOR_RECORD, cursor.value);
        // Decided after the last await, so a record dropped while this batch was being encrypted
        // is seen here, or its own deletion of the cursor is queued after this batch.
        prepared.push(
          droppedCount === cursor.droppedMark
            ? { op: "put", key: CURSOR_RECORD, value: sealed }
            : { op: "delete", key: CURSOR_RECORD },
        );
      }
      // A range that covers the cache key would take it with it: put it back last.
      if (prepared.some((w) => w.op === "deletePrefix" && CACHE_KEY_RECORD.startsWith(w.prefix))) {
        prepared.push({ op: "put", key: CACHE_KEY_RECORD, value: wrappedKey });
      }
      await written(prepared, store.write(prepared));
    },
  };
}
