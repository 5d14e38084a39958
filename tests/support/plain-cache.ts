// An EncryptedCache that keeps values as they are, in a memory record store: for tests whose subject
// is the layer above (list sizes, batches, cursors) and that would otherwise time the encryption.
import type { CacheWrite, EncryptedCache } from "../../web/vault";
import { createMemoryRecordStore, type MemoryRecordStore } from "./memory-record-store";

export interface PlainCache extends EncryptedCache {
  readonly store: MemoryRecordStore;
}

export function createPlainCache(store: MemoryRecordStore = createMemoryRecordStore()): PlainCache {
  return {
    store,
    droppedCount: 0,
    get: (key) => store.get(key),
    put: (key, value) => store.put(key, value),
    delete: (key) => store.delete(key),
    list: (prefix) => store.entries(prefix),
    keys: (prefix) => store.keys(prefix),
    reset: () => store.clear(),
    write: (writes: readonly CacheWrite[], options = {}) => {
      const batch = options.cursor ? [...writes, { op: "put" as const, key: "meta:cursor", value: options.cursor.value }] : writes;
      return store.write(batch);
    },
  };
}
