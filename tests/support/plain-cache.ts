// An EncryptedCache that keeps values as they are, in a memory record store: for tests whose subject
// is the layer above (list sizes, batches, cursors) and that would otherwise time the encryption.
import type { CacheWrite, EncryptedCache } from "../../web/vault";
import { createMemoryRecordStore, type MemoryRecordStore } from "./memory-record-store";

export interface PlainCache extends EncryptedCache {
  readonly store: MemoryRecordStore;
}

export function createPlainCache(store: MemoryRecordStore = createMemoryRecordStore()): PlainCache {
  // Every write moves every prefix's revision on: never wrong, only less sparing than the real cache.
  let writes = 0;
  const counted = async (done: Promise<void>): Promise<void> => {
    try {
      await done;
    } finally {
      writes += 1;
    }
  };
  return {
    store,
    droppedCount: 0,
    revision: () => writes,
    get: (key) => store.get(key),
    put: (key, value) => counted(store.put(key, value)),
    delete: (key) => counted(store.delete(key)),
    list: (prefix) => store.entries(prefix),
    keys: (prefix) => store.keys(prefix),
    reset: () => counted(store.clear()),
    write: (batch: readonly CacheWrite[], options = {}) => {
      const all = options.cursor ? [...batch, { op: "put" as const, key: "meta:cursor", value: options.cursor.value }] : batch;
      return counted(store.write(all));
    },
  };
}
