// The stand-in's data endpoints are strict, so client faults surface: unencoded cursors, stale
// versions and keys, and writes without the right to write are refused.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { encryptJson } from "../../web/crypto";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";
import { createFolder, createVault, putItem, shareFolderWith, shareVaultWith, signedIn } from "./vault-scenario";

const scenario = useStandIn();

describe("stand-in sync endpoint", () => {
  it("refuses a cursor that was not URL-encoded, or one it never issued", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const { cursor } = (await kim.http.get("/api/sync?since=0")) as { cursor: string };
    expect(cursor).toMatch(/[+&/=]/);
    await expect(kim.http.get(`/api/sync?since=${cursor}`)).rejects.toMatchObject({ status: 400 });
    await expect(kim.http.get(`/api/sync?since=${encodeURIComponent(cursor.replace(/^c1/, "c2"))}`)).rejects.toMatchObject({
      status: 400,
      code: "bad_cursor",
    });
    await expect(kim.http.get("/api/sync")).rejects.toMatchObject({ status: 400 });
    expect(await kim.http.get(`/api/sync?since=${encodeURIComponent(cursor)}`)).toMatchObject({ reset: false });
  });

  it("answers a reset to a cursor of another account's log", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    const { cursor } = (await kim.http.get("/api/sync?since=0")) as { cursor: string };
    await expect(ana.http.get(`/api/sync?since=${encodeURIComponent(cursor)}`)).rejects.toMatchObject({ code: "bad_cursor" });
  });
});

describe("stand-in item writes", () => {
  it("checks versions: conflict, an existing item written as new, one deleted meanwhile", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Mine"), "Notes");
    const id = randomUUID();
    expect(await putItem(kim, folder, id, { title: "one" })).toBe(1);
    expect(await putItem(kim, folder, id, { title: "two" }, 1)).toBe(2);
    await expect(putItem(kim, folder, id, { title: "stale" }, 1)).rejects.toMatchObject({
      status: 409,
      code: "version_conflict",
      extra: { version: 2 },
    });
    await expect(putItem(kim, folder, id, { title: "again" }, 0)).rejects.toMatchObject({ status: 409, code: "item_exists" });
    await kim.http.del(`/api/items/${id}`);
    await expect(kim.http.del(`/api/items/${id}`)).rejects.toMatchObject({ status: 404 });
    await expect(putItem(kim, folder, id, { title: "lost" }, 2)).rejects.toMatchObject({ status: 409, code: "version_conflict" });
    const listed = (await kim.http.get(`/api/folders/${folder.id}/items`)) as { items: unknown[] };
    expect(listed.items).toEqual([]);
  });

  it("refuses a write under an old folder key with stale_key", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Mine"), "Notes");
    vaultData(service.state).rotateFolderKey(folder.id, "v1.bmV3.a2V5", "v1.bmV3.bmFtZQ");
    await expect(putItem(kim, folder, randomUUID(), { title: "x" })).rejects.toMatchObject({
      status: 409,
      code: "stale_key",
      extra: { keyVersion: 2 },
    });
  });

  it("lets only those who may write do so", async () => {
    const { service } = scenario;
    const owner = await signedIn(service, "owner@example.org");
    const viewer = await signedIn(service, "viewer@example.org");
    const member = await signedIn(service, "member@example.org");
    const reader = await signedIn(service, "reader@example.org");
    const filler = await signedIn(service, "filler@example.org");
    const stranger = await signedIn(service, "stranger@example.org");
    const vault = await createVault(owner, "Team");
    const folder = await createFolder(owner, vault, "Logins");
    await shareVaultWith(service, vault, viewer, "viewer");
    await shareVaultWith(service, vault, member, "member");
    await shareFolderWith(service, folder, reader, "read");
    await shareFolderWith(service, folder, filler, "fill");
    const outcome = async (user: typeof owner): Promise<string> => {
      try {
        await putItem(user, folder, randomUUID(), { title: "t" });
        return "written";
      } catch (error) {
        return (error as { code: string }).code;
      }
    };
    const results = Object.fromEntries(
      await Promise.all(
        Object.entries({ owner, viewer, member, reader, filler, stranger }).map(async ([name, user]) => [name, await outcome(user)]),
      ),
    );
    expect(results).toEqual({
      owner: "written",
      viewer: "read_only",
      member: "written",
      reader: "read_only",
      filler: "written",
      stranger: "not_found",
    });
    // Folders are the owner's (or an admin's) to make.
    const keys = { id: randomUUID(), wrappedFolderKey: "v1.YQ.Yg", encryptedName: "v1.YQ.Yg", vaultKeyVersion: 1 };
    await expect(member.http.post(`/api/vaults/${vault.id}/folders`, keys)).rejects.toMatchObject({ code: "read_only" });
    await expect(stranger.http.post(`/api/vaults/${vault.id}/folders`, keys)).rejects.toMatchObject({ code: "not_found" });
    await expect(stranger.http.get(`/api/folders/${folder.id}/items`)).rejects.toMatchObject({ status: 404 });
  });

  it("checks every field of a write", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const folder = await createFolder(kim, await createVault(kim, "Mine"), "Notes");
    const id = randomUUID();
    const good = { folderId: folder.id, ciphertext: await encryptJson(folder.key, id, { t: 1 }), version: 0, keyVersion: 1 };
    const bad: Record<string, unknown>[] = [
      { ...good, version: -1 },
      { ...good, version: 1.5 },
      { ...good, keyVersion: 0 },
      { ...good, ciphertext: "plain text" },
      { ...good, folderId: "not-a-uuid" },
      { ...good, extra: true },
    ];
    for (const body of bad) await expect(kim.http.put(`/api/items/${id}`, body)).rejects.toMatchObject({ status: 400 });
    await expect(kim.http.put("/api/items/not-a-uuid", good)).rejects.toMatchObject({ status: 400 });
    expect(await kim.http.put(`/api/items/${id}`, good)).toEqual({ version: 1 });
  });
});

describe("stand-in preferences", () => {
  it("keeps one sealed text per account and refuses anything but a sealed text", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const ana = await signedIn(service, "ana@example.org");
    expect(await kim.http.get("/api/me/prefs")).toEqual({});
    const sealedPrefs = await encryptJson(kim.account.vmk, "user-prefs", { v: 1, units: {} });
    await kim.http.put("/api/me/prefs", { sealedPrefs });
    expect(await kim.http.get("/api/me/prefs")).toEqual({ sealedPrefs });
    expect(await ana.http.get("/api/me/prefs")).toEqual({});
    await expect(kim.http.put("/api/me/prefs", { sealedPrefs: '{"v":1}' })).rejects.toMatchObject({ status: 400 });
  });
});
