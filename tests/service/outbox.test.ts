// The outbox against the stand-in: conflicts re-based or kept as copies, the three attempts, the
// stale-key path, and which failures keep a change (and stop or go on) and which drop it.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { decryptJson, newFolderKeys } from "../../web/crypto";
import {
  syncOnce,
  createEncryptedCache,
  type EncryptedCache,
  listOutbox,
  pushOutbox,
  queueChange,
  type PushResult,
  createVaultClient,
  type VaultClient,
  openVaultView,
} from "../../web/vault";
import type { HttpClient } from "../../web/service";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { useStandIn } from "./harness";
import type { Fault } from "./standin/faults";
import { vaultData } from "./standin/vault-data";
import {
  anotherDevice,
  createFolder,
  createVault,
  putItem,
  shareFolderWith,
  signedIn,
  type KeyedRecord,
  type SignedIn,
} from "./vault-scenario";

const scenario = useStandIn();
const PUT_ITEM = "PUT /api/items/:id";
const FOLDER_ITEMS = "GET /api/folders/:id/items";
// 5 March 2026, 10:00 UTC: a copy made then is titled "… (conflict 5 Mar)".
const MARCH_5 = new Date(Date.UTC(2026, 2, 5, 10));

interface Account {
  user: SignedIn;
  folder: KeyedRecord;
}

async function account(): Promise<Account> {
  const user = await signedIn(scenario.service, "kim@example.org");
  const folder = await createFolder(user, await createVault(user, "Home"), "Passwords");
  return { user, folder };
}

async function clientOf(user: SignedIn): Promise<VaultClient> {
  const client = await createVaultClient({
    http: user.http,
    store: createMemoryRecordStore(),
    vmk: user.account.vmk,
    keyPair: user.account.keyPair,
    now: () => MARCH_5,
  });
  await client.sync();
  return client;
}

// What the service holds for an item, decrypted.
function serviceItem(folder: KeyedRecord, id: string): Promise<{ version: number; value: unknown }> {
  const row = vaultData(scenario.service.state).items.get(id);
  if (!row) throw new Error(`the service has no item ${id}`);
  return decryptJson(folder.key, id, row.ciphertext).then((value) => ({ version: row.version, value }));
}

const titleOf = (value: unknown): unknown => (value as { title?: unknown }).title;

describe("conflicts against the stand-in", () => {
  it("re-bases a change when only the service's version moved", async () => {
    const { user, folder } = await account();
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(user);
    // Another device writes the same content again: the version moves, the content does not.
    await putItem(await anotherDevice(scenario.service, user), folder, id, { v: 2, type: "login", title: "Bank" }, 1);

    await client.save({ id, value: { v: 2, type: "login", title: "Bank", fields: { username: "kim" } } });
    const result = await client.sync();
    expect(result).toMatchObject({ online: true, conflicts: [], failed: [] });
    const stored = await serviceItem(folder, id);
    expect(stored.version).toBe(3);
    expect(stored.value).toMatchObject({ title: "Bank", fields: { username: "kim" } });
    expect(scenario.service.log.count(FOLDER_ITEMS)).toBe(1);
    expect(client.pendingCount).toBe(0);
  });

  it("answers a change the service already holds as sent, without writing it again", async () => {
    const { user, folder } = await account();
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(user);
    const value = { v: 2, type: "login", title: "Bank 2", updatedAt: MARCH_5.toISOString() };
    await putItem(await anotherDevice(scenario.service, user), folder, id, value, 1);
    await client.save({ id, value });
    expect(await client.sync()).toMatchObject({ conflicts: [], failed: [] });
    expect(scenario.service.log.count(PUT_ITEM)).toBe(3);
    expect((await serviceItem(folder, id)).version).toBe(2);
  });

  it("keeps a change as a conflict copy when both sides changed the item", async () => {
    const { user, folder } = await account();
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(user);
    await putItem(await anotherDevice(scenario.service, user), folder, id, { v: 2, type: "login", title: "Bank (new site)" }, 1);

    await client.save({ id, value: { v: 2, type: "login", title: "Bank", fields: { password: "mine" } } });
    const result = await client.sync();
    expect(result.conflicts).toHaveLength(1);
    const { itemId, copyId } = result.conflicts[0]!;
    expect(itemId).toBe(id);
    expect(titleOf((await serviceItem(folder, id)).value)).toBe("Bank (new site)");
    const copy = await serviceItem(folder, copyId);
    expect(copy.value).toMatchObject({ title: "Bank (conflict 5 Mar)", fields: { password: "mine" } });
    // Both are listed once the pass has pulled them, and nothing waits any more.
    expect(client.items().map((i) => titleOf(i.value)).sort()).toEqual(["Bank (conflict 5 Mar)", "Bank (new site)"]);
    expect(client.pendingCount).toBe(0);
  });

  it("makes three attempts to re-base, then keeps the change as a copy", async () => {
    const { user, folder } = await account();
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(user);
    const conflict: Fault = { kind: "status", status: 409, json: { error: "version_conflict", version: 1 } };
    // The first write and the three re-based writes each meet a conflict.
    scenario.service.faults.set(PUT_ITEM, conflict, 4);
    await client.save({ id, value: { v: 2, type: "login", title: "Bank 2" } });
    const result = await client.sync();
    expect(scenario.service.log.count(FOLDER_ITEMS)).toBe(3);
    expect(result.conflicts).toEqual([{ itemId: id, copyId: expect.any(String) }]);
    expect(titleOf((await serviceItem(folder, result.conflicts[0]!.copyId)).value)).toBe("Bank 2 (conflict 5 Mar)");
    expect(await serviceItem(folder, id)).toMatchObject({ version: 1, value: { title: "Bank" } });
  });

  it("takes a new item whose id the service already has through the conflict procedure", async () => {
    const { user, folder } = await account();
    const client = await clientOf(user);
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Theirs" });
    await client.save({ id, folderId: folder.id, value: { v: 2, type: "login", title: "Mine" } });
    const result = await client.sync();
    expect(result.conflicts).toEqual([{ itemId: id, copyId: expect.any(String) }]);
    expect(titleOf((await serviceItem(folder, result.conflicts[0]!.copyId)).value)).toBe("Mine (conflict 5 Mar)");
  });

  it("keeps a change that meets a conflict after a stale folder key as a copy, under the new key", async () => {
    const { service } = scenario;
    const { user, folder } = await account();
    const id = randomUUID();
    await putItem(user, folder, id, { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(user);
    const vault = client.vaults[0]!;

    // The first write is held while another device gives the folder a new key; the pull that follows
    // the stale key is held while that device changes the item under the new key.
    const firstWrite = service.faults.hang(PUT_ITEM, 1);
    await client.save({ id, value: { v: 2, type: "login", title: "Bank", fields: { password: "mine" } } });
    const running = client.sync();
    await firstWrite.waitHeld(1);
    const rotated = await newFolderKeys(vault.key!, folder.id, "Passwords");
    vaultData(service.state).rotateFolderKey(folder.id, rotated.wrappedFolderKey, rotated.encryptedName);
    const refreshPull = service.faults.hang("GET /api/sync", 1);
    firstWrite.release();
    await refreshPull.waitHeld(1);
    const other = await anotherDevice(service, user);
    await putItem(other, { id: folder.id, key: rotated.folderKey }, id, { v: 2, type: "login", title: "Bank (theirs)" }, 1, 2);
    refreshPull.release();

    const result = await running;
    expect(result.failed).toEqual([]);
    expect(result.conflicts).toEqual([{ itemId: id, copyId: expect.any(String) }]);
    const copyRow = vaultData(service.state).items.get(result.conflicts[0]!.copyId)!;
    expect(copyRow.keyVersion).toBe(2);
    expect(await decryptJson(rotated.folderKey, copyRow.id, copyRow.ciphertext)).toMatchObject({
      title: "Bank (conflict 5 Mar)",
      fields: { password: "mine" },
    });
    // Ours: stale key, conflict, the copy; between them the other device's write.
    expect(service.log.byRoute(PUT_ITEM).map((e) => e.status)).toEqual([200, 409, 200, 409, 200]);
  });
});

// ---- keeping and dropping, with the outbox pushed directly

interface Rig {
  cache: EncryptedCache;
  http: HttpClient;
  push(): Promise<PushResult>;
  waiting(): Promise<string[]>;
}

// Arms a fault just before the n-th item write (1-based) of the rig leaves.
function faultOnWrite(http: HttpClient, n: number, fault: Fault): HttpClient {
  let writes = 0;
  return {
    ...http,
    put: (path, body) => {
      writes += 1;
      if (writes === n) scenario.service.faults.set(PUT_ITEM, fault, 1);
      return http.put(path, body);
    },
  };
}

async function rig(user: SignedIn, http: HttpClient = user.http): Promise<Rig> {
  const cache = await createEncryptedCache(createMemoryRecordStore(), user.account.vmk, { memo: true });
  await syncOnce(user.http, cache);
  const keys = { vmk: user.account.vmk, keyPair: user.account.keyPair };
  return {
    cache,
    http,
    push: () =>
      pushOutbox({
        http,
        cache,
        getFolder: async (id) => (await openVaultView(cache, keys)).folders.get(id),
        refresh: async () => {
          await syncOnce(user.http, cache);
        },
        newId: randomUUID,
        now: () => MARCH_5,
      }),
    waiting: async () => (await listOutbox(cache)).map(([, e]) => e.itemId),
  };
}

async function queueNew(cache: EncryptedCache, folder: KeyedRecord, titles: string[]): Promise<string[]> {
  const ids: string[] = [];
  for (const title of titles) {
    const itemId = randomUUID();
    ids.push(itemId);
    await queueChange(cache, { op: "put", itemId, folderId: folder.id, value: { v: 2, type: "login", title }, baseVersion: 0 });
  }
  return ids;
}

describe("what a failed write does to the outbox", () => {
  it.each<{ name: string; fault: Fault }>([
    { name: "offline", fault: { kind: "drop" } },
    { name: "503", fault: { kind: "status", status: 503 } },
    { name: "500 with an HTML page", fault: { kind: "status", status: 500, html: "<h1>oops</h1>" } },
    { name: "429", fault: { kind: "status", status: 429, json: { error: "rate_limited" } } },
  ])("keeps the change and stops on $name: the first is done, the second and third wait", async ({ fault }) => {
    const { user, folder } = await account();
    const r = await rig(user, faultOnWrite(user.http, 2, fault));
    const [a, b, c] = await queueNew(r.cache, folder, ["A", "B", "C"]);
    expect(await r.push()).toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(await r.waiting()).toEqual([b, c]);
    expect([...vaultData(scenario.service.state).items.keys()]).toEqual([a]);
    expect(await r.push()).toEqual({ sent: 2, conflicts: [], failed: [] });
    expect(await r.waiting()).toEqual([]);
  });

  it("keeps a change into a closed vault and goes on with the next", async () => {
    const { user, folder } = await account();
    const r = await rig(user, faultOnWrite(user.http, 1, { kind: "status", status: 423, json: { error: "vault_closed" } }));
    const [a, b, c] = await queueNew(r.cache, folder, ["A", "B", "C"]);
    expect(await r.push()).toEqual({ sent: 2, conflicts: [], failed: [] });
    expect(await r.waiting()).toEqual([a]);
    expect([...vaultData(scenario.service.state).items.keys()].sort()).toEqual([b, c].sort());
  });

  it("drops a change the service refuses, or whose folder is gone, and goes on", async () => {
    const { service } = scenario;
    const { user, folder } = await account();
    const ana = await signedIn(service, "ana@example.org");
    const readOnly = await createFolder(ana, await createVault(ana, "Ana"), "Read only");
    await shareFolderWith(service, readOnly, user, "read");
    const r = await rig(user, faultOnWrite(user.http, 2, { kind: "status", status: 404, json: { error: "not_found" } }));
    const refused = randomUUID();
    await queueChange(r.cache, { op: "put", itemId: refused, folderId: readOnly.id, value: { title: "x" }, baseVersion: 0 });
    const [gone, kept] = await queueNew(r.cache, folder, ["gone", "kept"]);
    const nowhere = randomUUID();
    await queueChange(r.cache, { op: "put", itemId: nowhere, folderId: randomUUID(), value: { title: "y" }, baseVersion: 0 });
    expect(await r.push()).toEqual({
      sent: 1,
      conflicts: [],
      failed: [
        { itemId: refused, code: "read_only" },
        { itemId: gone, code: "not_found" },
        { itemId: nowhere, code: "not_found" },
      ],
    });
    expect(await r.waiting()).toEqual([]);
    expect([...vaultData(service.state).items.keys()]).toEqual([kept]);
  });

  it("deletes on the service, counting an item that is already gone as done", async () => {
    const { user, folder } = await account();
    const first = randomUUID();
    const second = randomUUID();
    await putItem(user, folder, first, { title: "one" });
    await putItem(user, folder, second, { title: "two" });
    const r = await rig(user);
    await user.http.del(`/api/items/${second}`);
    await queueChange(r.cache, { op: "delete", itemId: first });
    await queueChange(r.cache, { op: "delete", itemId: second });
    expect(await r.push()).toEqual({ sent: 2, conflicts: [], failed: [] });
    expect(vaultData(scenario.service.state).items.size).toBe(0);
    expect(await r.cache.keys("item:")).toEqual([]);
  });
});
