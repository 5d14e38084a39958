import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { createMemoryRecordStore } from "../../../tests/support/memory-record-store";
import { CACHE_DATABASE, CACHE_OBJECT_STORE, createRecordStore, prefixUpperBound, type RecordStore } from "./record-store";

const makers: [string, () => RecordStore][] = [
  ["IndexedDB", () => createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange })],
  ["memory", () => createMemoryRecordStore()],
];

describe.each(makers)("%s record store", (_name, make) => {
  it("answers a prefix's range in key order, without keys that only share the letters", async () => {
    const store = make();
    for (const key of ["items", "item", "item:b", "item:a", "iten:a", "folder:x", "item:\u00e9"]) await store.put(key, `v ${key}`);
    expect(await store.entries("item:")).toEqual([
      ["item:a", "v item:a"],
      ["item:b", "v item:b"],
      ["item:\u00e9", "v item:\u00e9"],
    ]);
    expect(await store.keys("item:")).toEqual(["item:a", "item:b", "item:\u00e9"]);
    expect(await store.keys("")).toEqual(["folder:x", "item", "item:a", "item:b", "item:\u00e9", "items", "iten:a"]);
  });

  it("lists the outbox in queue order, since its numbers are zero-padded", async () => {
    const store = make();
    for (const n of [10, 2, 100, 1]) await store.put(`outbox:${String(n).padStart(12, "0")}`, n);
    expect((await store.entries("outbox:")).map(([, v]) => v)).toEqual([1, 2, 10, 100]);
  });

  it("gets, replaces, deletes and clears", async () => {
    const store = make();
    expect(await store.get("meta:cursor")).toBeUndefined();
    await store.put("meta:cursor", "a");
    await store.put("meta:cursor", "b");
    expect(await store.get("meta:cursor")).toBe("b");
    await store.delete("meta:cursor");
    await store.delete("meta:cursor");
    expect(await store.get("meta:cursor")).toBeUndefined();
    await store.put("x", 1);
    await store.clear();
    expect(await store.entries("")).toEqual([]);
  });

  it("applies a batch in its order, ranges included", async () => {
    const store = make();
    await store.write([
      { op: "put", key: "item:a", value: 1 },
      { op: "put", key: "item:b", value: 2 },
      { op: "put", key: "items", value: 3 },
      { op: "deletePrefix", prefix: "item:" },
      { op: "put", key: "item:c", value: 4 },
      { op: "delete", key: "items" },
    ]);
    expect(await store.entries("")).toEqual([["item:c", 4]]);
  });
});

// Ids come from the service and from other members: a range that ends at prefix + U+FFFF (closed)
// left out an id that begins with U+FFFF, which was then stored but never listed or reset.
describe.each(makers)("%s record store bounds a prefix exactly", (_name, make) => {
  it.each<[string, string, boolean]>([
    ["item:", "item:\uffff", true],
    ["item:", "item:\uffffid", true],
    ["item:", "item;", false],
    ["a\uffff", "a\uffff\uffffz", true],
    ["a\uffff", "b", false],
    ["\uffff", "\uffff\uffff\uffff", true],
    ["\uffff", "\ufffe\uffff", false],
  ])("prefix %j against key %j (inside: %s)", async (prefix, key, inside) => {
    const store = make();
    await store.put(key, 1);
    expect(await store.keys(prefix)).toEqual(inside ? [key] : []);
    expect(await store.entries(prefix)).toEqual(inside ? [[key, 1]] : []);
    await store.write([{ op: "deletePrefix", prefix }]);
    expect(await store.keys("")).toEqual(inside ? [] : [key]);
  });
});

describe("prefixUpperBound", () => {
  it.each<[string, string | undefined]>([
    ["item:", "item;"],
    ["a\uffff", "b"],
    ["ab\uffff\uffff", "ac"],
    ["\uffff\uffff", undefined],
  ])("bounds %j above by %j", (prefix, upper) => {
    expect(prefixUpperBound(prefix)).toBe(upper);
  });
});

describe("IndexedDB record store", () => {
  it("applies all of a batch or none of it", async () => {
    const store = createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange });
    await store.put("meta:cursor", "old");
    const batch = store.write([
      { op: "deletePrefix", prefix: "" },
      { op: "put", key: "item:a", value: "fine" },
      // Cannot be stored (not cloneable): the whole transaction goes back.
      { op: "put", key: "item:b", value: () => "no" },
    ]);
    await expect(batch).rejects.toBeTruthy();
    expect(await store.entries("")).toEqual([["meta:cursor", "old"]]);
  });

  it("creates the records store of the cache database", async () => {
    const factory = new IDBFactory();
    await createRecordStore({ factory, keyRange: IDBKeyRange }).put("k", "v");
    const names = (await factory.databases()).map((d) => [d.name, d.version]);
    expect(names).toEqual([[CACHE_DATABASE, 1]]);
    const db = await new Promise<IDBDatabase>((resolve) => {
      const request = factory.open(CACHE_DATABASE);
      request.onsuccess = () => resolve(request.result);
    });
    expect([...db.objectStoreNames]).toEqual([CACHE_OBJECT_STORE]);
    db.close();
  });

  it("does not keep a failed opening: the next operation opens again", async () => {
    const factory = new IDBFactory();
    // A newer database of the same name makes opening at version 1 fail with a VersionError.
    await new Promise<void>((resolve) => {
      const request = factory.open(CACHE_DATABASE, 2);
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
    });
    const store = createRecordStore({ factory, keyRange: IDBKeyRange });
    await expect(store.get("k")).rejects.toMatchObject({ name: "VersionError" });
    await expect(store.put("k", "v")).rejects.toMatchObject({ name: "VersionError" });
    await new Promise<void>((resolve) => {
      factory.deleteDatabase(CACHE_DATABASE).onsuccess = () => resolve();
    });
    await store.put("k", "v");
    expect(await store.get("k")).toBe("v");
  });

  it("fails every waiting operation with the opening's error when the factory throws", async () => {
    const real = new IDBFactory();
    let refuse = true;
    const factory = {
      open: (name: string, version?: number) => {
        if (refuse) throw new DOMException("storage is disabled", "SecurityError");
        return real.open(name, version);
      },
    } as unknown as IDBFactory;
    const store = createRecordStore({ factory, keyRange: IDBKeyRange });
    const waiting = await Promise.allSettled([store.get("a"), store.entries("")]);
    expect(waiting.map((r) => r.status === "rejected" && (r.reason as DOMException).name)).toEqual([
      "SecurityError",
      "SecurityError",
    ]);
    refuse = false;
    await store.put("a", 1);
    expect(await store.entries("")).toEqual([["a", 1]]);
  });
});
