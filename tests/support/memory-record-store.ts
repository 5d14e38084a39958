// A RecordStore held in memory, with the same key order and batch semantics as the IndexedDB one:
// for tests of the layers above, and for looking at what lies "on disk".
import { keyInPrefix, type RecordStore, type RecordWrite } from "../../web/vault";

export interface MemoryRecordStore extends RecordStore {
  /** The raw stored values, as the database would hold them. */
  readonly data: Map<string, unknown>;
}

export function createMemoryRecordStore(initial: Iterable<[string, unknown]> = []): MemoryRecordStore {
  const data = new Map<string, unknown>(initial);
  const sortedKeys = (prefix: string): string[] =>
    [...data.keys()].filter((key) => keyInPrefix(key, prefix)).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const apply = (target: Map<string, unknown>, write: RecordWrite): void => {
    switch (write.op) {
      case "put":
        target.set(write.key, write.value);
        return;
      case "delete":
        target.delete(write.key);
        return;
      case "deletePrefix":
        for (const key of [...target.keys()]) if (keyInPrefix(key, write.prefix)) target.delete(key);
    }
  };
  return {
    data,
    get: async (key) => data.get(key),
    put: async (key, value) => {
      data.set(key, value);
    },
    delete: async (key) => {
      data.delete(key);
    },
    entries: async (prefix) => sortedKeys(prefix).map((key): [string, unknown] => [key, data.get(key)]),
    keys: async (prefix) => sortedKeys(prefix),
    clear: async () => {
      data.clear();
    },
    write: async (writes) => {
      for (const write of writes) apply(data, write);
    },
  };
}
