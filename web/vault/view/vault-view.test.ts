import { beforeEach, describe, expect, it } from "vitest";
import { encryptJson, newFolderKeys } from "../../crypto";
import { createDecryptMemo } from "../store/decrypt-memo";
import { createEncryptedCache, type EncryptedCache } from "../store/encrypted-cache";
import { createMemoryRecordStore, type MemoryRecordStore } from "../../../tests/support/memory-record-store";
import { searchItems } from "./vault-search";
import {
  directShare,
  itemRecord,
  login,
  ownPasswordVault,
  personalVault,
  sharedVault,
  store,
  testAccount,
  vaultFolder,
  type TestAccount,
} from "../../../tests/support/vault-fixture";
import { isSharedFolder, openVaultView, type VaultView } from "./vault-view";

let account: TestAccount;
let records: MemoryRecordStore;
let cache: EncryptedCache;

beforeEach(async () => {
  account = await testAccount();
  records = createMemoryRecordStore();
  cache = await createEncryptedCache(records, account.vmk, { memo: true });
});

const build = (open?: string[], extra: { vaultKeys?: Map<string, Uint8Array> } = {}): Promise<VaultView> =>
  openVaultView(cache, { vmk: account.vmk, keyPair: account.keyPair, open: open && new Set(open), ...extra });

describe("vault view", () => {
  it("shows a closed vault's name but no key, folders or items; an open one shows all", async () => {
    const home = await personalVault(account, "V1", "Home");
    const work = await personalVault(account, "V2", "Work");
    const homeList = await vaultFolder(home, "F1", "Passwords");
    const workList = await vaultFolder(work, "F2", "Servers", { kind: "folder", keep: 4 });
    await store(cache, home, work, homeList, workList, await itemRecord(homeList, "I1", login("Bank")), await itemRecord(workList, "I2", login("Router")));

    const view = await build(["V2"]);
    expect(view.units).toEqual([
      { id: "V1", kind: "personal", role: "owner", closed: true },
      { id: "V2", kind: "personal", role: "owner", closed: false },
    ]);
    expect(view.vaults.get("V1")).toEqual({ id: "V1", kind: "personal", role: "owner", keyVersion: 1, name: "Home", key: null, closed: true });
    expect(view.vaults.get("V2")?.key).toEqual(work.key);
    expect([...view.folders.keys()]).toEqual(["F2"]);
    expect(view.folders.get("F2")).toMatchObject({ vaultId: "V2", parentId: null, name: "Servers", kind: "folder", keep: 4, access: "write", via: "vault" });
    expect([...view.items.keys()]).toEqual(["I2"]);
    expect(view.items.get("I2")?.value.title).toBe("Router");

    // No open set: every unit counts as open.
    expect([...(await build()).items.keys()]).toEqual(["I1", "I2"]);
  });

  it("names a closed own-password vault from its locked name and opens it with its key", async () => {
    const secret = await ownPasswordVault(account, "V1", "Taxes", "Taxes (locked)");
    const list = await vaultFolder(secret, "F1", "Returns");
    await store(cache, secret, list, await itemRecord(list, "I1", login("2025 return")));

    const closed = await build(["V1"]);
    expect(closed.units).toEqual([{ id: "V1", kind: "personal", role: "owner", closed: true, locked: true }]);
    expect(closed.vaults.get("V1")).toMatchObject({ name: "Taxes (locked)", key: null, locked: true, closed: true });
    expect(closed.items.size).toBe(0);

    const vaultKeys = new Map([["V1", secret.key]]);
    const open = await build(["V1"], { vaultKeys });
    expect(open.vaults.get("V1")).toMatchObject({ name: "Taxes", key: secret.key, locked: true });
    expect(open.vaults.get("V1")?.closed).toBeUndefined();
    expect(open.items.get("I1")?.value.title).toBe("2025 return");
    // Its key alone does not open it: the unit must be open too.
    expect((await build([], { vaultKeys })).vaults.get("V1")).toMatchObject({ name: "Taxes (locked)", key: null, closed: true });
  });

  it("lists an unreadable vault with unreadable folders and items, and a folder without its vault as unreadable", async () => {
    // Wrapped under another account's vault master key.
    const broken = await personalVault(await testAccount(), "V1", "Broken");
    const list = await vaultFolder(broken, "F1", "List");
    const orphan = await vaultFolder({ id: "V-gone", key: broken.key }, "F2", "Orphan");
    await store(cache, broken, list, orphan, await itemRecord(list, "I1", login("A")), await itemRecord(orphan, "I2", login("B")));

    const view = await build();
    expect(view.vaults.get("V1")).toMatchObject({ name: "", key: null, error: "unreadable" });
    expect(view.folders.get("F1")).toEqual({ id: "F1", vaultId: "V1", parentId: null, name: "", key: null, keyVersion: 1, access: "write", via: "vault", error: "unreadable" });
    expect(view.folders.get("F2")).toMatchObject({ vaultId: "V-gone", error: "unreadable", key: null });
    expect(view.items.get("I1")).toMatchObject({ error: "unreadable", value: { type: "note", title: "" } });
    expect(view.items.get("I2")?.error).toBe("unreadable");
  });

  it("opens shared vaults with the account key pair and keeps the role", async () => {
    const family = await sharedVault(account, "V1", "Family", "viewer");
    await store(cache, family, await vaultFolder(family, "F1", "Bills"));
    const view = await build();
    expect(view.vaults.get("V1")).toMatchObject({ kind: "shared", role: "viewer", name: "Family" });
    expect(view.folders.get("F1")?.name).toBe("Bills");
  });

  it("lists a folder that is in a vault and shared directly once, as the vault's; not at all while the vault is closed", async () => {
    const home = await personalVault(account, "V1", "Home");
    const list = await vaultFolder(home, "F1", "Passwords");
    const other = await directShare(account, { id: "F9" }, "Groceries", "fill");
    await store(cache, home, list, await directShare(account, list, "Passwords shared", "read"), other);

    const open = await build(["V1", "shared"]);
    expect(open.folders.get("F1")).toMatchObject({ via: "vault", access: "write", vaultId: "V1" });
    expect(open.folders.get("F9")).toMatchObject({ via: "share", access: "fill", vaultId: null, name: "Groceries", kind: "list", sharedBy: { email: "owner@example.org" } });
    expect(open.units.at(-1)).toEqual({ id: "shared", kind: "group", closed: false });

    const vaultClosed = await build(["shared"]);
    expect([...vaultClosed.folders.keys()]).toEqual(["F9"]);
  });

  it("lists the unit 'shared' without folders while it is closed, and no such unit without shares", async () => {
    await store(cache, await directShare(account, { id: "F9" }, "Groceries", "write"));
    const closed = await build([]);
    expect(closed.units).toEqual([{ id: "shared", kind: "group", closed: true }]);
    expect(closed.folders.size).toBe(0);

    const plain = createMemoryRecordStore();
    const plainCache = await createEncryptedCache(plain, account.vmk);
    await store(plainCache, await personalVault(account, "V1", "Home"));
    const view = await openVaultView(plainCache, { vmk: account.vmk, keyPair: account.keyPair });
    expect(view.units.map((u) => u.id)).toEqual(["V1"]);
  });

  it("marks a direct share that does not open as unreadable, keeping its access", async () => {
    const share = await directShare(await testAccount(), { id: "F9" }, "Not for us", "read");
    await store(cache, share);
    expect((await build()).folders.get("F9")).toMatchObject({ error: "unreadable", access: "read", via: "share", name: "", key: null });
  });

  it("decrypts each stored text once per memo, again when it changes, and reads no item without an open unit", async () => {
    const home = await personalVault(account, "V1", "Home");
    const list = await vaultFolder(home, "F1", "Passwords");
    await store(cache, home, list, await itemRecord(list, "I1", login("Bank")), await itemRecord(list, "I2", login("Mail")));
    const memo = createDecryptMemo();
    const options = { vmk: account.vmk, keyPair: account.keyPair, memo };
    const first = await openVaultView(cache, options);
    const second = await openVaultView(cache, options);
    expect(second.items.get("I1")?.value).toBe(first.items.get("I1")?.value);
    expect(second.folders.get("F1")?.key).toBe(first.folders.get("F1")?.key);
    expect(Object.isFrozen(first.items.get("I1")?.value.fields)).toBe(true);

    await store(cache, await itemRecord(list, "I1", login("Bank 2"), 2));
    const third = await openVaultView(cache, options);
    expect(third.items.get("I1")?.value.title).toBe("Bank 2");
    expect(third.items.get("I2")?.value).toBe(first.items.get("I2")?.value);

    // A new folder key (rotated) starts over: the old text under it is not taken from the memo.
    const rotated = await newFolderKeys(home.key, "F1", "Passwords");
    const folderRecord = (await cache.get("folder:F1")) as Record<string, unknown>;
    await cache.put("folder:F1", { ...folderRecord, wrappedFolderKey: rotated.wrappedFolderKey, encryptedName: rotated.encryptedName, keyVersion: 2 });
    const fourth = await openVaultView(cache, options);
    expect(fourth.items.get("I2")?.error).toBe("unreadable");

    // The units-only build: nothing open, and the item records are never read.
    const listed: string[] = [];
    const watched = { ...cache, list: (prefix: string) => (listed.push(prefix), cache.list(prefix)) };
    const unitsOnly = await openVaultView(watched, { ...options, open: new Set() });
    expect(unitsOnly.items.size).toBe(0);
    expect(listed).not.toContain("item:");
  });

  it("tells shared folders: by share, or in a vault of kind shared", async () => {
    const home = await personalVault(account, "V1", "Home");
    const family = await sharedVault(account, "V2", "Family");
    await store(cache, home, family, await vaultFolder(home, "F1", "Mine"), await vaultFolder(family, "F2", "Ours"), await directShare(account, { id: "F3" }, "Theirs", "read"));
    const view = await build();
    const client = { folders: [...view.folders.values()], vaults: [...view.vaults.values()] };
    expect(["F1", "F2", "F3", "F4"].map((id) => isSharedFolder(client, id))).toEqual([false, true, true, false]);
  });
});

describe("search", () => {
  it.each([
    { query: "  BANK ", hits: ["I1"] },
    { query: "mail.example", hits: ["I2"] },
    { query: "kim@", hits: ["I2"] },
    { query: "", hits: ["I1", "I2", "I3"] },
    { query: "   ", hits: ["I1", "I2", "I3"] },
    { query: undefined, hits: ["I1", "I2", "I3"] },
    { query: "router", hits: ["I3"] },
    { query: "nothing", hits: [] },
  ])("query $query finds $hits", async ({ query, hits }) => {
    const home = await personalVault(account, "V1", "Home");
    const list = await vaultFolder(home, "F1", "Passwords");
    await store(
      cache,
      home,
      list,
      await itemRecord(list, "I1", login("My bank")),
      await itemRecord(list, "I2", login("Mail", "kim@example.org", "https://mail.example.com/login")),
      // A version-1 login keeps its site in fields.url.
      await itemRecord(list, "I3", { type: "login", title: "Home", fields: { url: "http://router.local" } }),
    );
    const items = [...(await build()).items.values()];
    const found = searchItems(items, query);
    expect(found.map((i) => i.id)).toEqual(hits);
    if (hits.length === items.length) expect(found).not.toBe(items);
  });
});

describe("encrypted cache memo", () => {
  it("reads each record once, reads a changed record again, and still refuses a value moved to another key", async () => {
    await cache.put("item:a", { id: "a", n: 1 });
    const first = await cache.get("item:a");
    expect(await cache.get("item:a")).toBe(first);
    expect(Object.isFrozen(first)).toBe(true);
    records.data.set("item:b", records.data.get("item:a"));
    expect(await cache.get("item:b")).toBeUndefined();
    expect(cache.droppedCount).toBe(1);
    // Written by another cache over the same store: a new text, decrypted afresh.
    const other = await createEncryptedCache(records, account.vmk);
    await other.put("item:a", { id: "a", n: 2 });
    expect(await cache.get("item:a")).toEqual({ id: "a", n: 2 });
    // A value handed to put is copied: changing it afterwards changes nothing stored.
    const value = { id: "c", list: [1] };
    await cache.put("item:c", value);
    value.list.push(2);
    expect(await cache.get("item:c")).toEqual({ id: "c", list: [1] });
  });

  it("an encrypted name under a wrong context stays unreadable", async () => {
    const home = await personalVault(account, "V1", "Home");
    (home.write as { value: Record<string, unknown> }).value.encryptedName = await encryptJson(home.key, "V2", { name: "Home" });
    await store(cache, home);
    expect((await build()).vaults.get("V1")).toMatchObject({ error: "unreadable", name: "" });
  });
});
