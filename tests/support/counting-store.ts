// A record store that counts how often a range covering a prefix is read in full: for tests and
// benchmarks of how often the layers above read, say, every item record from the database.
import type { RecordStore } from "../../web/vault";

export interface CountingStore {
  store: RecordStore;
  /** Full reads of ranges that cover the prefix since the start or the last `reset`. */
  readonly count: number;
  reset(): void;
}

export function countRangeReads(inner: RecordStore, prefix: string): CountingStore {
  let count = 0;
  return {
    store: {
      ...inner,
      entries: (range) => {
        if (prefix.startsWith(range)) count += 1;
        return inner.entries(range);
      },
    },
    get count() {
      return count;
    },
    reset() {
      count = 0;
    },
  };
}
