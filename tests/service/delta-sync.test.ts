// Delta sync of the client's encrypted cache against the stand-in: full and incremental passes,
// every tombstone kind, forced resets, preferences, and a damaged record that comes back.
import { randomUUID } from "node:crypto";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { decryptJson } from "../../web/crypto";
import {
  syncOnce,
  createEncryptedCache,
  type EncryptedCache,
  createRecordStore,
  loadSealedPrefs,
  saveSealedPrefs,
} from "../../web/vault";
import { createMemoryRecordStore, type MemoryRecordStore } from "../support/memory-record-store";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";
import { createFolder, createVault, putItem, shareFolderWith, shareVaultWith, signedIn, type SignedIn } from "./vault-scenario";

const scenario = useStandIn();

async function cacheFor(user: SignedIn): Promise<{ store: MemoryRecordStore; cache: EncryptedCache }> {
  const store = createMemoryRecordStore();
  return { store, cache: await createEncryptedCache(store, user.account.vmk) };
}

const keysOf = async (cache: EncryptedCache, prefix: string): Promise<string[]> => cache.keys(prefix);

describe("delta sync against the stand-in", () => {
  it("pulls everything first, then only what changed, with the cursor URL-encoded", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    service.canaries.add("first item title", "Kim's pension plan");
    const vault = await createVault(kim, "Kim's vault");
    const folder = await createFolder(kim, vault, "Passwords");
    const first = randomUUID();
    const second = randomUUID();
    await putItem(kim, folder, first, { title: "Kim's pension plan" });
    await putItem(kim, folder, second, { title: "Old router login" });

    const store = createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange });
    const cache = await createEncryptedCache(store, kim.account.vmk);
    expect(await syncOnce(kim.http, cache)).toEqual({ reset: true, prefs: false, changed: 4 });
    const cached = (await cache.get(`item:${first}`)) as { ciphertext: string; version: number };
    expect(cached.version).toBe(1);
    expect(await decryptJson(folder.key, first, cached.ciphertext)).toEqual({ title: "Kim's pension plan" });

    const third = randomUUID();
    expect(await putItem(kim, folder, first, { title: "Kim's pension plan 2" }, 1)).toBe(2);
    await putItem(kim, folder, third, { title: "New item" });
    await kim.http.del(`/api/items/${second}`);
    expect(await syncOnce(kim.http, cache)).toEqual({ reset: false, prefs: false, changed: 3 });
    expect(await keysOf(cache, "item:")).toEqual([`item:${first}`, `item:${third}`].sort());
    expect(((await cache.get(`item:${first}`)) as { version: number }).version).toBe(2);

    const pulls = service.log.byRoute("GET /api/sync").map((e) => e.url);
    expect(pulls[0]).toBe("/api/sync?since=0");
    expect(pulls[1]).toMatch(/^\/api\/sync\?since=c1%2B\d+%26[A-Za-z0-9_-]{10}%2F%3D$/);
    // Nothing changed since: an empty delta, and the cursor still works.
    expect(await syncOnce(kim.http, cache)).toEqual({ reset: false, prefs: false, changed: 0 });
  });

  it("applies member, share, folder, item and file tombstones", async () => {
    const { service } = scenario;
    const data = vaultData(service.state);
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    const anaVault = await createVault(ana, "Family");
    const anaFolder = await createFolder(ana, anaVault, "Bills");
    const anaOther = await createFolder(ana, anaVault, "Travel");
    const direct = await createFolder(ana, anaVault, "Shared list");
    const billsItem = randomUUID();
    const travelItem = randomUUID();
    const directItem = randomUUID();
    await putItem(ana, anaFolder, billsItem, { title: "Water" });
    await putItem(ana, anaOther, travelItem, { title: "Trip" });
    await putItem(ana, direct, directItem, { title: "Groceries" });
    await shareVaultWith(service, anaVault, kim);
    await shareFolderWith(service, direct, kim, "write");
    const kimVault = await createVault(kim, "Mine");
    const kimFolder = await createFolder(kim, kimVault, "Notes");
    const kimItem = randomUUID();
    const gone = randomUUID();
    await putItem(kim, kimFolder, kimItem, { title: "Note" });
    await putItem(kim, kimFolder, gone, { title: "Gone soon" });
    data.putFile({ id: randomUUID(), folderId: kimFolder.id, size: 17 });
    const fileId = randomUUID();
    data.putFile({ id: fileId, folderId: anaOther.id, size: 17 });

    const { cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    expect((await keysOf(cache, "item:")).length).toBe(5);
    expect((await keysOf(cache, "file:")).length).toBe(2);

    // Withdrawn: the vault membership; the directly shared folder stays through its share.
    data.removeMember(anaVault.id, kim.account.id);
    await kim.http.del(`/api/items/${gone}`);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ reset: false, changed: 2 });
    expect(await keysOf(cache, "vault:")).toEqual([`vault:${kimVault.id}`]);
    expect(await keysOf(cache, "folder:")).toEqual([`folder:${kimFolder.id}`]);
    expect((await keysOf(cache, "item:")).sort()).toEqual([`item:${directItem}`, `item:${kimItem}`].sort());
    expect(await keysOf(cache, "file:")).toHaveLength(1);

    data.withdrawShare(direct.id, kim.account.id);
    await kim.http.del(`/api/folders/${kimFolder.id}`);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ changed: 2 });
    expect(await keysOf(cache, "shared:")).toEqual([]);
    expect(await keysOf(cache, "folder:")).toEqual([]);
    expect(await keysOf(cache, "item:")).toEqual([]);
    expect(await keysOf(cache, "file:")).toEqual([]);
  });

  it("a file tombstone removes the file record", async () => {
    const { service } = scenario;
    const data = vaultData(service.state);
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Docs"), "Scans");
    const fileId = randomUUID();
    data.putFile({ id: fileId, folderId: folder.id, size: 100 });
    const { cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    expect(await cache.get(`file:${fileId}`)).toEqual({ id: fileId, folderId: folder.id, size: 100 });
    data.deleteFile(fileId);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ changed: 1 });
    expect(await cache.get(`file:${fileId}`)).toBeUndefined();
  });

  it("a forced reset replaces the synced records and keeps the cache key, preferences and outbox", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const vault = await createVault(kim, "Mine");
    const folder = await createFolder(kim, vault, "Notes");
    const kept = randomUUID();
    await putItem(kim, folder, kept, { title: "Kept" });
    const { store, cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    await cache.put("meta:prefs", { v: 1, units: {} });
    await cache.put("outbox:000000000001", { op: "delete", itemId: "x", rev: 0 });
    // A stale record the service no longer has: only a reset can clear it.
    await cache.put("item:stale", { id: "stale", folderId: folder.id, version: 1, ciphertext: "v1.a.b" });
    const cacheKey = store.data.get("meta:cacheKey");

    vaultData(service.state).forceReset(kim.account.id);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ reset: true });
    expect(await keysOf(cache, "")).toEqual(
      [`folder:${folder.id}`, `item:${kept}`, "meta:cursor", "meta:prefs", "outbox:000000000001", `vault:${vault.id}`].sort(),
    );
    expect(store.data.get("meta:cacheKey")).toBe(cacheKey);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ reset: false, changed: 0 });
  });

  it("brings a damaged record back on the next pass", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Mine"), "Notes");
    const a = randomUUID();
    const b = randomUUID();
    await putItem(kim, folder, a, { title: "Alpha" });
    await putItem(kim, folder, b, { title: "Beta" });
    const { store, cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    store.data.set(`item:${b}`, store.data.get(`item:${a}`));
    // The vault view reads the cache and drops the damaged record with the cursor.
    expect((await cache.list("item:")).map(([k]) => k)).toEqual([`item:${a}`]);
    await syncOnce(kim.http, cache);
    expect(((await cache.get(`item:${b}`)) as { id: string }).id).toBe(b);
  });

  it("keeps a record dropped during a pass: the cursor is deleted and the next pass is full", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const vault = await createVault(kim, "Mine");
    const doomed = await createFolder(kim, vault, "Old");
    const folder = await createFolder(kim, vault, "Notes");
    const a = randomUUID();
    const b = randomUUID();
    await putItem(kim, folder, a, { title: "Alpha" });
    await putItem(kim, folder, b, { title: "Beta" });
    const { store, cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    store.data.set(`item:${b}`, store.data.get(`item:${a}`));
    // The folder tombstone makes the pass look through the items, where it drops the damaged one.
    await kim.http.del(`/api/folders/${doomed.id}`);
    await syncOnce(kim.http, cache);
    expect(store.data.has("meta:cursor")).toBe(false);
    expect(await syncOnce(kim.http, cache)).toMatchObject({ reset: true });
    expect(((await cache.get(`item:${b}`)) as { id: string }).id).toBe(b);
  });

  it("saves and loads sealed preferences, and the next pull says they changed", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const vault = await createVault(kim, "Mine");
    const { cache } = await cacheFor(kim);
    await syncOnce(kim.http, cache);
    expect(await loadSealedPrefs(kim.http, kim.account.vmk)).toEqual({ v: 1, units: {} });
    const saved = await saveSealedPrefs(
      kim.http,
      kim.account.vmk,
      { v: 1, units: { [vault.id]: { lockMinutes: 30, openOnUnlock: true }, gone: { lockMinutes: 1, openOnUnlock: true } }, art: { [vault.id]: "harbour" } },
      [vault.id],
    );
    expect(await syncOnce(kim.http, cache)).toEqual({ reset: false, prefs: true, changed: 0 });
    expect(await syncOnce(kim.http, cache)).toEqual({ reset: false, prefs: false, changed: 0 });
    expect(await loadSealedPrefs(kim.http, kim.account.vmk)).toEqual(saved);
    service.canaries.add("picture name", "harbour");
  });
});
