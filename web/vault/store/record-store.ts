// RecordStore: a plain key-value store over the web view's IndexedDB, one transaction per operation.
// Ranges are read with getAllKeys/getAll in one transaction: a cursor walk costs a round trip per
// record, which is slow everywhere and quadratic in some implementations.

export const CACHE_DATABASE = "corvanith-cache";
export const CACHE_OBJECT_STORE = "records";
const DATABASE_VERSION = 1;

/** One change of a batch; a batch runs in one transaction, in its order. */
export type RecordWrite =
  | { op: "put"; key: string; value: unknown }
  | { op: "delete"; key: string }
  /** Every key that begins with the prefix; the empty prefix is every record. */
  | { op: "deletePrefix"; prefix: string };

export interface RecordStore {
  get(key: string): Promise<unknown>;
  put(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  /** [key, value] pairs of the prefix's range, in ascending key order. */
  entries(prefix: string): Promise<[string, unknown][]>;
  /** The keys of the prefix's range, in ascending key order (no values read). */
  keys(prefix: string): Promise<string[]>;
  clear(): Promise<void>;
  /** Applies a batch in one transaction: all of it happens or none of it. */
  write(writes: readonly RecordWrite[]): Promise<void>;
}

export interface RecordStoreOptions {
  name?: string;
  storeName?: string;
  /** The database factory; the page's `indexedDB` by default. */
  factory?: IDBFactory;
  /** The key-range class of that factory; the page's `IDBKeyRange` by default. */
  keyRange?: typeof IDBKeyRange;
}

/**
 * The least key above every key that begins with the prefix: the prefix with its last code unit
 * raised by one, an open end of the range. Units already at U+FFFF carry into the one before (a
 * closed end at prefix + U+FFFF would leave out a key that goes on after it). Undefined when every
 * unit is U+FFFF: the range then has no upper end.
 */
export function prefixUpperBound(prefix: string): string | undefined {
  let end = prefix.length;
  while (end > 0 && prefix.charCodeAt(end - 1) === 0xffff) end--;
  if (end === 0) return undefined;
  return prefix.slice(0, end - 1) + String.fromCharCode(prefix.charCodeAt(end - 1) + 1);
}

/** Whether a key lies in a prefix's range; keys compare by code units, as the database does. */
export function keyInPrefix(key: string, prefix: string): boolean {
  return key.startsWith(prefix);
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Settles when the transaction has completed; an error or abort fails it with the transaction's error.
function completion(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error("the database transaction failed"));
    tx.onabort = () => reject(tx.error ?? new Error("the database transaction was aborted"));
  });
}

export function createRecordStore(options: RecordStoreOptions = {}): RecordStore {
  const name = options.name ?? CACHE_DATABASE;
  const storeName = options.storeName ?? CACHE_OBJECT_STORE;
  const factory = options.factory ?? globalThis.indexedDB;
  const KeyRange = options.keyRange ?? globalThis.IDBKeyRange;
  let opening: Promise<IDBDatabase> | undefined;

  const openDatabase = (): Promise<IDBDatabase> =>
    new Promise((resolve, reject) => {
      let request: IDBOpenDBRequest;
      try {
        request = factory.open(name, DATABASE_VERSION);
      } catch (error) {
        reject(error);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(storeName)) db.createObjectStore(storeName);
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another page asking for a newer version, or the browser dropping the connection: let go,
        // so the next operation opens afresh instead of failing on a dead connection for good.
        db.onversionchange = () => {
          db.close();
          opening = undefined;
        };
        db.onclose = () => {
          opening = undefined;
        };
        resolve(db);
      };
      request.onerror = () => reject(request.error ?? new Error(`the database ${name} could not be opened`));
    });

  // Every operation waits on one opening; a failed opening is forgotten so the next one tries again.
  const database = (): Promise<IDBDatabase> => {
    if (!opening) {
      const attempt = openDatabase();
      opening = attempt;
      attempt.catch(() => {
        if (opening === attempt) opening = undefined;
      });
    }
    return opening;
  };

  const range = (prefix: string): IDBKeyRange | undefined => {
    if (prefix === "") return undefined;
    const upper = prefixUpperBound(prefix);
    return upper === undefined ? KeyRange.lowerBound(prefix) : KeyRange.bound(prefix, upper, false, true);
  };

  async function run<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T> | T): Promise<T> {
    const db = await database();
    const tx = db.transaction(storeName, mode);
    const done = completion(tx);
    let result: T;
    try {
      result = await work(tx.objectStore(storeName));
    } catch (error) {
      // A request failing aborts the transaction; wait for that so nothing half-done stays.
      done.catch(() => undefined);
      try {
        tx.abort();
      } catch {
        // Already finished or aborted.
      }
      throw error;
    }
    await done;
    return result;
  }

  const applyWrite = (store: IDBObjectStore, write: RecordWrite): IDBRequest => {
    switch (write.op) {
      case "put":
        return store.put(write.value, write.key);
      case "delete":
        return store.delete(write.key);
      case "deletePrefix": {
        const keys = range(write.prefix);
        return keys ? store.delete(keys) : store.clear();
      }
    }
  };

  return {
    get: (key) => run("readonly", (store) => requestResult(store.get(key))),
    put: (key, value) =>
      run("readwrite", (store) => {
        store.put(value, key);
      }),
    delete: (key) =>
      run("readwrite", (store) => {
        store.delete(key);
      }),
    entries: (prefix) =>
      run("readonly", async (store) => {
        const keys = range(prefix);
        const [names, values] = await Promise.all([
          requestResult(store.getAllKeys(keys)),
          requestResult(store.getAll(keys)),
        ]);
        return names.map((key, i): [string, unknown] => [String(key), values[i]]);
      }),
    keys: (prefix) =>
      run("readonly", async (store) => (await requestResult(store.getAllKeys(range(prefix)))).map(String)),
    clear: () =>
      run("readwrite", (store) => {
        store.clear();
      }),
    write: (writes) =>
      run("readwrite", (store) => {
        for (const write of writes) applyWrite(store, write);
      }),
  };
}
