// The vault client against the stand-in: passes, offline work, saves into every kind of folder,
// folders, the base lists, units and their passwords, preferences, and two devices of one account.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import {
  encryptJson,
  MIN_MEMLIMIT,
  MIN_OPSLIMIT,
  newKdfParams,
  deriveFromPassword,
  randomKey,
  wrapWithKey,
} from "../../web/crypto";
import { ApiError } from "../../web/service";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { createVaultClient, type VaultClient, type VaultClientOptions } from "../../web/vault";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";
import {
  anotherDevice,
  createFolder,
  createVault,
  putItem,
  shareFolderWith,
  shareVaultWith,
  signedIn,
  type KeyedRecord,
  type SignedIn,
} from "./vault-scenario";

const scenario = useStandIn();

async function clientOf(user: SignedIn, options: Partial<VaultClientOptions> = {}): Promise<VaultClient> {
  const client = await createVaultClient({
    http: user.http,
    store: createMemoryRecordStore(),
    vmk: user.account.vmk,
    keyPair: user.account.keyPair,
    ...options,
  });
  await client.sync();
  return client;
}

async function refusal(promise: Promise<unknown>): Promise<{ status: number; code: string }> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof ApiError) return { status: error.status, code: error.code };
    throw error;
  }
  throw new Error("not refused");
}

const titles = (client: VaultClient): unknown[] => client.items().map((i) => (i.value as { title: string }).title);

/** An own-password vault of the user, its key wrapped under a key derived from the password. */
async function ownPasswordVault(user: SignedIn, name: string, password: string): Promise<KeyedRecord> {
  const id = randomUUID();
  const key = await randomKey();
  const lockKdf = await newKdfParams({ alg: "argon2id13", opslimit: MIN_OPSLIMIT, memlimit: MIN_MEMLIMIT });
  const { wrapKey } = await deriveFromPassword(password, lockKdf);
  vaultData(scenario.service.state).addVault(
    {
      id,
      encryptedName: await encryptJson(key, id, { name }),
      keyVersion: 1,
      locked: true,
      lockKdf,
      lockedName: await encryptJson(user.account.vmk, id, { name }),
    },
    { userId: user.account.id, role: "owner", kind: "personal", keyWrapped: await wrapWithKey(key, wrapKey) },
  );
  return { id, key };
}

describe("vault client passes", () => {
  it("works from the cache with the stand-in stopped: reads go on, sync answers offline, saves wait", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Home"), "Passwords");
    await putItem(kim, folder, randomUUID(), { v: 2, type: "login", title: "Bank" });
    const client = await clientOf(kim);
    expect(titles(client)).toEqual(["Bank"]);

    await service.close();
    expect(await client.sync()).toEqual({ online: false, sent: 0, conflicts: [], failed: [] });
    expect(client.online).toBe(false);
    expect(titles(client)).toEqual(["Bank"]);
    await client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "Mail" } });
    expect(titles(client)).toEqual(["Bank", "Mail"]);
    expect(await client.sync()).toMatchObject({ online: false, sent: 0 });
    expect(client.pendingCount).toBe(1);
  });

  it("joins calls made during a pass: one more pass, the same answer for all", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const client = await clientOf(kim);
    const pullsBefore = service.log.count("GET /api/sync");
    const held = service.faults.hang("GET /api/sync", 1);
    const first = client.sync();
    await held.waitHeld(1);
    const second = client.sync();
    const third = client.sync();
    held.release();
    const answers = await Promise.all([first, second, third]);
    expect(answers[1]).toBe(answers[0]);
    expect(answers[2]).toBe(answers[0]);
    expect(service.log.count("GET /api/sync") - pullsBefore).toBe(2);
  });

  it("fails a pass on a refusal other than offline, after rebuilding the view", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const client = await clientOf(kim);
    let changes = 0;
    const watched = await clientOf(kim, { onChange: () => (changes += 1) });
    changes = 0;
    service.faults.set("GET /api/sync", { kind: "status", status: 403, json: { error: "forbidden" } }, 1);
    expect(await refusal(watched.sync())).toEqual({ status: 403, code: "forbidden" });
    expect(changes).toBe(1);
    expect(client.online).toBe(true);
  });

  it("sends changes of a closed ordinary unit, and holds those of a closed own-password vault", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const work = await createVault(kim, "Work");
    const workList = await createFolder(kim, work, "Servers");
    const secret = await ownPasswordVault(kim, "Taxes", "tax password");
    const secretList = await createFolder(kim, secret, "Returns");
    const client = await clientOf(kim);
    expect((await client.openUnit(secret.id, { password: "tax password" })).ok).toBe(true);

    // Both saves meet a service failure and wait; then both units close.
    service.faults.set("PUT /api/items/:id", { kind: "status", status: 503 });
    await client.save({ folderId: workList.id, value: { v: 2, type: "login", title: "Router" } });
    await client.save({ folderId: secretList.id, value: { v: 2, type: "note", title: "2025 return" } });
    await client.sync();
    expect(client.pendingCount).toBe(2);
    await client.closeUnit(work.id);
    await client.closeUnit(secret.id);
    service.faults.clear("PUT /api/items/:id");

    expect(await client.sync()).toMatchObject({ sent: 1, failed: [] });
    expect(client.pendingCount).toBe(1);
    expect([...vaultData(service.state).items.values()].map((i) => i.folderId)).toEqual([workList.id]);

    // Opened with its password again, the held change goes out.
    await client.openUnit(secret.id, { password: "tax password" });
    expect(await client.sync()).toMatchObject({ sent: 1 });
    expect(client.pendingCount).toBe(0);
  });

  it("sends two saves started together", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Home"), "Passwords");
    const client = await clientOf(kim);
    const ids = await Promise.all([
      client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "One" } }),
      client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "Two" } }),
    ]);
    await client.sync();
    expect([...vaultData(service.state).items.keys()].sort()).toEqual([...ids].sort());
    expect(client.pendingCount).toBe(0);
  });
});

describe("saving and removing", () => {
  it("keeps items a push wrote in view, and bases a new change on what was written, before the view is rebuilt", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Home"), "Passwords");
    // The pull that follows the push is held, so the view is not rebuilt after the push meanwhile.
    let pulls = 0;
    let holdPulls = false;
    let heldPull: () => void = () => undefined;
    const pullHeld = new Promise<void>((reached) => {
      heldPull = reached;
    });
    let releasePull: () => void = () => undefined;
    const released = new Promise<void>((resolve) => {
      releasePull = resolve;
    });
    const http = {
      ...kim.http,
      get: async (path: string) => {
        if (holdPulls && path.startsWith("/api/sync") && ++pulls === 2) {
          heldPull();
          await released;
        }
        return kim.http.get(path);
      },
    };
    const client = await clientOf(kim, { http });
    holdPulls = true;
    const one = await client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "One" } });
    const two = await client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "Two" } });
    await pullHeld;
    expect([...vaultData(service.state).items.keys()].sort()).toEqual([one, two].sort());
    expect(titles(client).sort()).toEqual(["One", "Two"]);

    await client.save({ id: one, value: { v: 2, type: "login", title: "One, changed" } });
    expect(titles(client).sort()).toEqual(["One, changed", "Two"]);
    releasePull();
    const result = await client.sync();
    expect(result.conflicts).toEqual([]);
    expect([...vaultData(service.state).items.keys()].sort()).toEqual([one, two].sort());
    expect(titles(client).sort()).toEqual(["One, changed", "Two"]);
    expect(client.item(one)).toMatchObject({ version: 2, value: { title: "One, changed" } });
  });

  it("refuses closed units and read shares, queues into fill and write shares, and shows saves at once", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    const home = await createVault(kim, "Home");
    const homeList = await createFolder(kim, home, "Passwords");
    const attic = await createVault(kim, "Attic");
    const atticList = await createFolder(kim, attic, "Old");
    const anaVault = await createVault(ana, "Ana");
    const shares: Record<string, KeyedRecord> = {};
    for (const access of ["read", "fill", "write"] as const) {
      shares[access] = await createFolder(ana, anaVault, `Shared ${access}`);
      await shareFolderWith(service, shares[access], kim, access);
    }
    const client = await clientOf(kim);
    await client.openUnit("shared", { vmk: kim.account.vmk });
    await client.closeUnit(attic.id);
    const value = { v: 2, type: "login", title: "Card" };

    expect(await refusal(client.save({ folderId: atticList.id, value }))).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(client.save({ folderId: shares.read!.id, value }))).toEqual({ status: 403, code: "read_only" });
    expect(await refusal(client.save({ folderId: randomUUID(), value }))).toEqual({ status: 404, code: "not_found" });
    const fill = await client.save({ folderId: shares.fill!.id, value });
    const write = await client.save({ folderId: shares.write!.id, value });

    const id = await client.save({ folderId: homeList.id, value: { v: 2, type: "login", title: "Bank" } });
    expect(client.item(id)).toMatchObject({ id, folderId: homeList.id, version: 0, pending: true, value: { title: "Bank" } });
    await client.save({ id, value: { v: 2, type: "login", title: "Bank 2" } });
    await client.save({ id, value: { v: 2, type: "login", title: "Bank 3" } });
    expect(client.item(id)?.value.title).toBe("Bank 3");
    expect(client.pendingCount).toBe(3);

    await client.sync();
    expect(client.pendingCount).toBe(0);
    expect(client.item(id)).toMatchObject({ version: 1, value: { title: "Bank 3" } });
    expect(client.item(id)?.pending).toBeUndefined();
    expect([fill, write].every((i) => vaultData(service.state).items.has(i))).toBe(true);
  });

  it("refuses to write an item a newer client wrote, and to remove one from a read share", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Home"), "Passwords");
    const newer = randomUUID();
    await putItem(kim, folder, newer, { v: 3, type: "login", title: "From the future" });
    const readOnly = await createFolder(ana, await createVault(ana, "Ana"), "Read");
    const theirs = randomUUID();
    await putItem(ana, readOnly, theirs, { title: "Theirs" });
    await shareFolderWith(service, readOnly, kim, "read");
    const client = await clientOf(kim);
    await client.openUnit("shared", { vmk: kim.account.vmk });

    expect(await refusal(client.save({ id: newer, value: { v: 2, title: "Overwritten" } }))).toEqual({ status: 409, code: "newer_item" });
    expect(await refusal(client.remove(theirs))).toEqual({ status: 403, code: "read_only" });
    await client.remove(newer);
    expect(client.item(newer)).toBeNull();
    expect(client.pendingCount).toBe(1);
  });
});

describe("folders and base lists", () => {
  it("makes folders and refuses long names, parents that are shares, and shared vaults it does not own", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    const home = await createVault(kim, "Home");
    const family = await createVault(ana, "Family");
    await shareVaultWith(service, family, kim, "member");
    const direct = await createFolder(ana, await createVault(ana, "Ana's own"), "Direct");
    await shareFolderWith(service, direct, kim, "write");
    const client = await clientOf(kim);
    await client.openUnit(family.id, { vmk: kim.account.vmk });
    await client.openUnit("shared", { vmk: kim.account.vmk });

    expect(await refusal(client.createFolder({ vaultId: home.id, name: "x".repeat(201) }))).toEqual({ status: 400, code: "bad_request" });
    expect(await refusal(client.createFolder({ vaultId: home.id, name: "   " }))).toEqual({ status: 400, code: "bad_request" });
    expect(await refusal(client.createFolder({ vaultId: home.id, name: "Sub", parentId: direct.id }))).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(client.createFolder({ vaultId: family.id, name: "Ours" }))).toEqual({ status: 403, code: "read_only" });

    const top = await client.createFolder({ vaultId: home.id, name: "  Documents ", kind: "folder" });
    const sub = await client.createFolder({ name: "x".repeat(200), parentId: top });
    expect(client.folders.find((f) => f.id === top)).toMatchObject({ name: "Documents", kind: "folder", vaultId: home.id, parentId: null });
    expect(client.folders.find((f) => f.id === sub)).toMatchObject({ kind: "list", parentId: top });

    await client.deleteFolder(top);
    await client.deleteFolder(top);
    expect(client.folders.some((f) => f.id === top || f.id === sub)).toBe(false);
  });

  it("makes the Codes vault and its top list once, and answers the same list afterwards", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const client = await clientOf(kim);
    const list = await client.ensureBaseList("Codes");
    const vault = client.vaults.find((v) => v.name === "Codes");
    expect(vault).toMatchObject({ kind: "personal", role: "owner" });
    expect(client.folders.find((f) => f.id === list)).toMatchObject({ name: "Codes", vaultId: vault!.id, parentId: null });
    expect(await client.ensureBaseList("Codes")).toBe(list);
    expect(service.log.count("POST /api/vaults")).toBe(1);
    expect(service.log.count("POST /api/vaults/:id/folders")).toBe(1);
  });

  it("does not make a second Passwords vault while the first is closed", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const client = await clientOf(kim);
    await client.ensureBaseList("Passwords");
    await client.ensureBaseList("Codes");
    const passwords = client.vaults.find((v) => v.name === "Passwords")!;
    await client.closeUnit(passwords.id);
    expect(await refusal(client.ensureBaseList("Passwords"))).toEqual({ status: 423, code: "vault_closed" });
    expect(service.log.count("POST /api/vaults")).toBe(2);
  });
});

describe("units", () => {
  it("reports all closed once when the last unit closes, and again after one was open", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const home = await createVault(kim, "Home");
    let allClosed = 0;
    const client = await clientOf(kim, { onAllClosed: () => (allClosed += 1) });
    expect(client.units).toEqual([{ id: home.id, kind: "personal", role: "owner", closed: false, name: "Home" }]);
    await client.closeUnit(home.id);
    await client.closeUnit(home.id);
    await client.sync();
    expect(allClosed).toBe(1);
    expect((await client.openUnit(home.id, { vmk: kim.account.vmk })).ok).toBe(true);
    await client.closeUnit(home.id);
    expect(allClosed).toBe(2);
  });

  it("closes idle units on the tick and forgets their vault keys", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const home = await createVault(kim, "Home");
    const secret = await ownPasswordVault(kim, "Taxes", "tax password");
    let now = Date.UTC(2026, 0, 1);
    const client = await clientOf(kim, { now: () => new Date(now), lockMinutes: 5 });
    await client.openUnit(secret.id, { password: "tax password" });
    expect(client.vaultKey(secret.id)).toEqual(secret.key);
    now += 4 * 60_000;
    client.item("nothing");
    expect(await client.lockTick()).toEqual({ closed: [], allClosed: false });
    now += 60_000;
    expect(await client.lockTick()).toEqual({ closed: [home.id, secret.id], allClosed: true });
    expect(client.vaultKey(secret.id)).toBeNull();
  });

  it("counts wrong vault passwords and wrong master keys together; the fifth closes everything", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const home = await createVault(kim, "Home");
    const secret = await ownPasswordVault(kim, "Taxes", "tax password");
    const secretList = await createFolder(kim, secret, "Returns");
    await putItem(kim, secretList, randomUUID(), { title: "2025 return" });
    const vaultKeys = new Map<string, Uint8Array>();
    let allClosed = 0;
    const client = await clientOf(kim, { vaultKeys, onAllClosed: () => (allClosed += 1) });

    expect(await client.openUnit(secret.id, {})).toEqual({ ok: false, needsVaultPassword: true, wrong: 0, lockAll: false });
    expect(await client.openUnit(secret.id, { password: "not it" })).toEqual({ ok: false, wrong: 1, lockAll: false });
    expect(await client.openUnit(secret.id, { password: "tax password" })).toEqual({ ok: true });
    expect(vaultKeys.get(secret.id)).toEqual(secret.key);
    expect(titles(client)).toEqual(["2025 return"]);
    expect(client.units.find((u) => u.id === secret.id)).toMatchObject({ closed: false, locked: true, name: "Taxes" });

    const wrongKey = await randomKey();
    await client.openUnit(secret.id, { password: "not it" });
    for (let i = 0; i < 3; i++) expect((await client.openUnit(home.id, { vmk: wrongKey })).lockAll).toBe(false);
    expect(await client.openUnit(home.id, { vmk: wrongKey })).toEqual({ ok: false, wrong: 5, lockAll: true });
    expect(vaultKeys.size).toBe(0);
    expect(client.units.every((u) => u.closed)).toBe(true);
    expect(titles(client)).toEqual([]);
    expect(allClosed).toBe(1);
  });
});

describe("preferences", () => {
  it("keeps the fill choices another device saved, and saves pictures", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const home = await createVault(kim, "Home");
    const phone = await clientOf(await anotherDevice(service, kim));
    const fill = { "shop.example": { id: "item-1", auto: true, t: 5 } };
    await phone.savePrefs({ v: 1, units: {}, fill });

    const client = await clientOf(kim);
    const units = { [home.id]: { lockMinutes: 30, openOnUnlock: true } };
    const saved = await client.savePrefs({ v: 1, units });
    expect(saved).toEqual({ v: 1, units, fill });
    expect(client.locks.settingsFor(home.id).lockMinutes).toBe(30);

    expect(await refusal(client.savePrefs({ units }))).toEqual({ status: 400, code: "bad_request" });
    const withArt = await client.setVaultArt(home.id, "vault-03-gold");
    expect(withArt).toEqual({ v: 1, units, fill, art: { [home.id]: "vault-03-gold" } });
    expect(await phone.loadPrefs()).toEqual(withArt);
    expect(await client.setVaultArt(home.id, null)).toEqual({ v: 1, units, fill });
  });

  it("never overwrites preferences it cannot read: pictures and saves are refused", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const home = await createVault(kim, "Home");
    const unreadable = await encryptJson(await randomKey(), "user-prefs", { v: 1, units: {} });
    vaultData(service.state).setPrefs(kim.account.id, unreadable);
    const client = await clientOf(kim);
    const puts = () => service.log.count("PUT /api/me/prefs");

    expect(await refusal(client.setVaultArt(home.id, "vault-03-gold"))).toEqual({ status: 409, code: "prefs_unreadable" });
    const everything = { v: 1, units: {}, fill: { "a.example": { id: "x", auto: true, t: 1 } }, art: {} };
    expect(await refusal(client.savePrefs(everything))).toEqual({ status: 409, code: "prefs_unreadable" });
    expect(await refusal(client.savePrefs({ v: 1, units: {} }))).toEqual({ status: 409, code: "prefs_unreadable" });
    expect(puts()).toBe(0);
    expect(vaultData(service.state).prefs.get(kim.account.id)).toBe(unreadable);
  });
});

describe("two devices of one account", () => {
  it("see each other's saves and removals", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Home"), "Passwords");
    const laptop = await clientOf(kim);
    const desktop = await clientOf(await anotherDevice(service, kim));

    const id = await laptop.save({ folderId: folder.id, value: { v: 2, type: "login", title: "Bank", fields: { username: "kim" } } });
    await laptop.sync();
    await desktop.sync();
    expect(desktop.item(id)).toMatchObject({ version: 1, value: { title: "Bank", fields: { username: "kim" } } });
    expect(desktop.search("KIM").map((i) => i.id)).toEqual([id]);

    await desktop.save({ id, value: { ...desktop.item(id)!.value, title: "Bank (joint)" } });
    await desktop.sync();
    await laptop.sync();
    expect(laptop.item(id)).toMatchObject({ version: 2, value: { title: "Bank (joint)" } });

    await laptop.remove(id);
    await laptop.sync();
    await desktop.sync();
    expect(desktop.item(id)).toBeNull();
    expect(desktop.items()).toEqual([]);
  });
});
