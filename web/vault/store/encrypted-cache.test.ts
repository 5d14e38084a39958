import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { randomKey } from "../../crypto";
import { createEncryptedCache, type EncryptedCache } from "./encrypted-cache";
import { createMemoryRecordStore } from "../../../tests/support/memory-record-store";
import { createRecordStore, type RecordWrite } from "./record-store";

const V1_AEAD = /^v1\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/;

describe("encrypted cache", () => {
  it("keeps every value on disk only encrypted, bound to its key, and reads it back", async () => {
    const store = createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange });
    const vmk = await randomKey();
    const cache = await createEncryptedCache(store, vmk);
    await cache.put("item:a", { id: "a", title: "Pension plan" });
    await cache.put("meta:cursor", "c-17");
    expect(await cache.get("item:a")).toEqual({ id: "a", title: "Pension plan" });
    const raw = await store.entries("");
    expect(raw.map(([k]) => k)).toEqual(["item:a", "meta:cacheKey", "meta:cursor"]);
    for (const [, value] of raw) {
      expect(value).toMatch(V1_AEAD);
      expect(value).not.toContain("Pension");
    }
    // A second cache over the same store and key reads what the first wrote.
    const again = await createEncryptedCache(store, vmk);
    expect(await again.list("")).toEqual([
      ["item:a", { id: "a", title: "Pension plan" }],
      ["meta:cursor", "c-17"],
    ]);
  });

  it("starts empty under a new key when the stored cache key does not unwrap", async () => {
    const store = createMemoryRecordStore();
    const first = await createEncryptedCache(store, await randomKey());
    await first.put("item:a", 1);
    await first.put("outbox:000000000001", { op: "delete", itemId: "a" });
    const oldKey = store.data.get("meta:cacheKey");
    const other = await createEncryptedCache(store, await randomKey());
    expect([...store.data.keys()]).toEqual(["meta:cacheKey"]);
    expect(store.data.get("meta:cacheKey")).not.toBe(oldKey);
    expect(await other.list("")).toEqual([]);
  });

  it("reads a value moved to another key as absent, and drops it together with the cursor", async () => {
    const store = createMemoryRecordStore();
    const cache = await createEncryptedCache(store, await randomKey());
    await cache.put("item:a", { id: "a" });
    await cache.put("meta:cursor", "c-3");
    store.data.set("item:b", store.data.get("item:a"));
    expect(await cache.get("item:b")).toBeUndefined();
    expect(store.data.has("item:b")).toBe(false);
    expect(store.data.has("meta:cursor")).toBe(false);
    expect(await cache.get("item:a")).toEqual({ id: "a" });
    expect(cache.droppedCount).toBe(1);
  });

  it("lists the readable values and drops the others with the cursor", async () => {
    const store = createMemoryRecordStore();
    const cache = await createEncryptedCache(store, await randomKey());
    for (const id of ["a", "b", "c"]) await cache.put(`item:${id}`, { id });
    await cache.put("meta:cursor", "c-9");
    store.data.set("item:b", "v1.garbage.garbage");
    store.data.set("item:d", 42);
    expect(await cache.list("item:")).toEqual([
      ["item:a", { id: "a" }],
      ["item:c", { id: "c" }],
    ]);
    expect([...store.data.keys()].sort()).toEqual(["item:a", "item:c", "meta:cacheKey"]);
    expect(cache.droppedCount).toBe(2);
  });

  it("reset keeps the cache key, so the same key serves the next writes", async () => {
    const store = createMemoryRecordStore();
    const vmk = await randomKey();
    const cache = await createEncryptedCache(store, vmk);
    await cache.put("item:a", 1);
    await cache.put("meta:prefs", { v: 1, units: {} });
    const wrapped = store.data.get("meta:cacheKey");
    await cache.reset();
    expect([...store.data.keys()]).toEqual(["meta:cacheKey"]);
    await cache.put("item:b", 2);
    const reopened = await createEncryptedCache(store, vmk);
    expect(store.data.get("meta:cacheKey")).toBe(wrapped);
    expect(await reopened.get("item:b")).toBe(2);
  });

  it("keeps its own key record out of reach of callers and of ranges that cover it", async () => {
    const store = createMemoryRecordStore();
    const vmk = await randomKey();
    const cache = await createEncryptedCache(store, vmk);
    await expect(cache.get("meta:cacheKey")).rejects.toThrow(/kept by the cache/);
    await expect(cache.put("meta:cacheKey", "x")).rejects.toThrow(/kept by the cache/);
    await cache.put("meta:cursor", "c");
    await cache.write([{ op: "deletePrefix", prefix: "meta:" }]);
    expect([...store.data.keys()]).toEqual(["meta:cacheKey"]);
    await cache.put("item:a", 1);
    expect(await (await createEncryptedCache(store, vmk)).get("item:a")).toBe(1);
  });

  it("writes the cursor of a batch only when nothing was dropped since its mark", async () => {
    const store = createMemoryRecordStore();
    const cache = await createEncryptedCache(store, await randomKey());
    await cache.put("item:a", 1);
    const mark = cache.droppedCount;
    await cache.write([{ op: "put", key: "item:b", value: 2 }], { cursor: { value: "c-1", droppedMark: mark } });
    expect(await cache.get("meta:cursor")).toBe("c-1");

    store.data.set("item:x", store.data.get("item:a"));
    const before = cache.droppedCount;
    await cache.get("item:x");
    await cache.put("meta:cursor", "c-1");
    await cache.write([{ op: "put", key: "item:c", value: 3 }], { cursor: { value: "c-2", droppedMark: before } });
    expect(store.data.has("meta:cursor")).toBe(false);
    expect(await cache.get("item:c")).toBe(3);
  });

  it.each([
    { what: "a put", write: (c: EncryptedCache) => c.put("item:a", 2), moves: ["item:"] },
    { what: "a delete", write: (c: EncryptedCache) => c.delete("folder:f"), moves: ["folder:"] },
    { what: "a batch with only the cursor", write: (c: EncryptedCache) => c.write([], { cursor: { value: "c-2", droppedMark: 0 } }), moves: [] },
    { what: "a batch of puts", write: (c: EncryptedCache) => c.write([{ op: "put", key: "folder:g", value: 1 }]), moves: ["folder:"] },
    { what: "a range that covers a prefix", write: (c: EncryptedCache) => c.write([{ op: "deletePrefix", prefix: "ite" }]), moves: ["item:"] },
    { what: "a range inside a prefix", write: (c: EncryptedCache) => c.write([{ op: "deletePrefix", prefix: "item:a" }]), moves: ["item:"] },
    { what: "a reset", write: (c: EncryptedCache) => c.reset(), moves: ["item:", "folder:"] },
    { what: "a drop of an unreadable record", write: async (c: EncryptedCache) => void (await c.get("item:moved")), moves: ["item:"] },
  ])("moves on the revisions of the prefixes that $what may change, and only those", async ({ write, moves }) => {
    const store = createMemoryRecordStore();
    const cache = await createEncryptedCache(store, await randomKey());
    await cache.put("item:a", 1);
    await cache.put("folder:f", 1);
    store.data.set("item:moved", store.data.get("folder:f"));
    const prefixes = ["item:", "folder:"];
    const before = prefixes.map((p) => cache.revision(p));
    await write(cache);
    expect(prefixes.filter((p, i) => cache.revision(p) !== before[i])).toEqual(moves);
  });

  it("moves a revision on only once the write has settled, failed or not", async () => {
    const inner = createMemoryRecordStore();
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    let holding = false;
    const store = { ...inner, write: async (writes: readonly RecordWrite[]) => (holding && (await held), inner.write(writes)) };
    const cache = await createEncryptedCache(store, await randomKey());
    holding = true;
    const start = cache.revision("item:");
    const writing = cache.write([{ op: "put", key: "item:a", value: 1 }]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    // Not written yet: a listing begun now reads what one read before.
    expect(cache.revision("item:")).toBe(start);
    release();
    await writing;
    expect(cache.revision("item:")).not.toBe(start);

    const failing = await createEncryptedCache({ ...inner, put: () => Promise.reject(new Error("disk full")) }, await randomKey());
    const mark = failing.revision("item:");
    await expect(failing.put("item:b", 1)).rejects.toThrow("disk full");
    expect(failing.revision("item:")).not.toBe(mark);
  });
});
