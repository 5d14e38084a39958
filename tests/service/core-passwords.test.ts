// The passwords handlers of the client core against the stand-in: browsing, the quick search, one
// item's detail, the writable lists, new lists, saving, moving and removing items.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { answerOf, coreAccount, coreRig, signInByCode } from "./core-harness";
import { loginValue, seededCore, type SeededCore, refusal } from "./core-vault-seed";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";
import { putItem } from "./vault-scenario";

const scenario = useStandIn();

interface Row {
  id: string;
  title: string;
  folderId: string;
  folder: string;
  username: string;
  uri: string;
  type: string;
}

const titles = (rows: { title: string }[]): string[] => rows.map((row) => row.title);
const onService = (seeded: SeededCore, id: string): boolean => vaultData(scenario.service.state).items.has(id);

describe("browse and list", () => {
  it("browses the logins outside codes vaults by title, with their lists and the Passwords vault's lists", async () => {
    const seeded = await seededCore(scenario.service);
    const answer = await answerOf<{ items: Row[]; folders: { id: string; path: string; shared: boolean; canEdit: boolean }[]; homeVaultId: string; canDocuments: boolean; online: boolean }>(
      seeded.core,
      { type: "browse" },
    );
    expect(titles(answer.items)).toEqual(["Bank", "Fill only", "From a newer client", "Gmail", "Read only", "Team wiki", "Writable share"]);
    expect(answer.items.find((row) => row.id === seeded.items.gmail)).toEqual({
      id: seeded.items.gmail,
      folderId: seeded.lists.passwords.id,
      title: "Gmail",
      username: "kim",
      uri: "https://mail.google.com",
      folder: "Passwords",
      type: "login",
    });
    const byId = new Map(answer.folders.map((folder) => [folder.id, folder]));
    expect(byId.get(seeded.lists.work.id)).toMatchObject({ path: "Work", shared: false, canEdit: true });
    expect(byId.get(seeded.lists.team.id)).toMatchObject({ shared: true, canEdit: true });
    expect(byId.get(seeded.lists.read.id)).toMatchObject({ vaultId: null, shared: true, canEdit: false });
    expect(answer).toMatchObject({ homeVaultId: seeded.vaults.passwords.id, canDocuments: true, online: true });
  });

  it("answers homeVaultId null and no folders for an account without a Passwords vault", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    await signInByCode(core, service, kim);
    expect(await answerOf(core, { type: "browse" })).toMatchObject({ homeVaultId: null, folders: [], items: [] });
  });

  it.each([
    ["an empty query: every readable item of every type", "", ["(untitled)", "Bank", "Fill only", "From a newer client", "Gmail", "Read only", "Team wiki", "Writable share"]],
    ["a user name", "KIM", ["Bank", "Gmail", "Team wiki"]],
    ["an address, trimmed", "  google.com ", ["Gmail"]],
    ["nothing matching", "zebra", []],
  ])("lists for %s", async (_name, query, expected) => {
    const seeded = await seededCore(scenario.service);
    const answer = await answerOf<{ items: Row[]; matches: unknown[] }>(seeded.core, { type: "list", query });
    expect(titles(answer.items)).toEqual(expected);
    expect(answer.matches).toEqual([]);
  });

  it("leaves the unreadable item out of every listing, and item() answers it 404", async () => {
    const seeded = await seededCore(scenario.service);
    const listed = await answerOf<{ items: Row[] }>(seeded.core, { type: "list" });
    expect(listed.items.map((row) => row.id)).not.toContain(seeded.items.unreadable);
    expect(await refusal(seeded.core, { type: "item", id: seeded.items.unreadable })).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(seeded.core, { type: "item", id: randomUUID() })).toEqual({ status: 404, code: "not_found" });
  });

  it("answers 423 locked while signed out", async () => {
    const { core } = coreRig();
    for (const type of ["browse", "list", "folders", "sync", "item"]) {
      expect(await refusal(core, { type, id: "x" })).toEqual({ status: 423, code: "locked" });
    }
  });
});

describe("item detail", () => {
  it.each([
    ["gmail", { password: "gmail secret", fillOnly: false, canEdit: true, shared: false, uris: ["https://mail.google.com", "https://google.com"], fields: ["username", "password"] }],
    ["fill", { password: null, fillOnly: true, canEdit: false, shared: true, fields: ["username", "custom:1"] }],
    ["read", { password: "read secret", fillOnly: false, canEdit: false, shared: true }],
    ["newer", { canEdit: false, title: "From a newer client", username: "future" }],
    ["note", { title: "(untitled)", type: "note", notes: "plain note", fields: [] }],
  ] as const)("answers %s", async (name, expected) => {
    const seeded = await seededCore(scenario.service);
    const { fields, ...rest } = expected as { fields?: string[] } & Record<string, unknown>;
    const detail = await answerOf<{ fields: { field: string }[] }>(seeded.core, { type: "item", id: seeded.items[name] });
    expect(detail).toMatchObject(rest);
    if (fields) expect(detail.fields.map((field) => field.field)).toEqual(fields);
  });

  it("marks which copyable fields are secret", async () => {
    const seeded = await seededCore(scenario.service);
    expect((await answerOf<{ fields: unknown[] }>(seeded.core, { type: "item", id: seeded.items.gmail })).fields).toEqual([
      { field: "username", label: "Username", secret: false },
      { field: "password", label: "Password", secret: true },
    ]);
  });
});

describe("lists", () => {
  it("offers the writable lists: the default first, own before shared, never read or fill shares", async () => {
    const seeded = await seededCore(scenario.service);
    const entries = await answerOf<{ id: string; name: string; isDefault: boolean; shared: boolean }[]>(seeded.core, { type: "folders" });
    expect(entries.map((entry) => entry.id)).toEqual([seeded.lists.passwords.id, seeded.lists.work.id, seeded.lists.team.id, seeded.lists.write.id]);
    expect(entries[0]).toMatchObject({ name: "Passwords", isDefault: true, isCodes: false, shared: false, parentId: null });
    expect(entries[1]).toMatchObject({ name: "Work", own: "Work", isDefault: false });
  });

  it.each([
    ["an empty name", { name: "  " }, { status: 400, code: "bad_request" }],
    ["a name of 201 characters", { name: "n".repeat(201) }, { status: 400, code: "bad_request" }],
    ["a parent that does not exist", { name: "Sub", parentId: "missing" }, { status: 404, code: "not_found" }],
    ["a parent shared directly (no vault)", { name: "Sub", parentId: "@write" }, { status: 404, code: "not_found" }],
    ["a vault shared with the user", { name: "Sub", vaultId: "@team" }, { status: 403, code: "read_only" }],
  ])("refuses a new list with %s", async (_name, args, error) => {
    const seeded = await seededCore(scenario.service);
    const resolved = Object.fromEntries(
      Object.entries(args).map(([key, value]) =>
        [key, value === "@write" ? seeded.lists.write.id : value === "@team" ? seeded.vaults.team.id : value],
      ),
    );
    expect(await refusal(seeded.core, { type: "folderCreate", ...resolved })).toEqual(error);
  });

  it("creates a list under a parent, and one in the default list's vault when neither is named", async () => {
    const seeded = await seededCore(scenario.service);
    const under = await answerOf<{ id: string; folders: { id: string; name: string }[] }>(seeded.core, { type: "folderCreate", name: " Cards ", parentId: seeded.lists.work.id });
    expect(under.folders.find((entry) => entry.id === under.id)?.name).toBe("Work \u203A Cards");
    const top = await answerOf<{ id: string; folders: { id: string; vaultId: string; parentId: string | null }[] }>(seeded.core, { type: "folderCreate", name: "Travel" });
    expect(top.folders.find((entry) => entry.id === top.id)).toMatchObject({ vaultId: seeded.vaults.passwords.id, parentId: null });
  });

  it("makes the Passwords vault and list first when there are none", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    await signInByCode(core, service, kim);
    const made = await answerOf<{ id: string; folders: { id: string; name: string; isDefault: boolean; vaultId: string }[] }>(core, { type: "folderCreate", name: "Travel" });
    const home = made.folders.find((entry) => entry.isDefault)!;
    expect(home.name).toBe("Passwords");
    expect(made.folders.find((entry) => entry.id === made.id)).toMatchObject({ name: "Travel", vaultId: home.vaultId });
  });
});

describe("saving a login", () => {
  it("refuses a title of blanks with 400 even while signed out", async () => {
    const { core } = coreRig();
    expect(await refusal(core, { type: "itemSave", title: "   " })).toEqual({ status: 400, code: "bad_request" });
  });

  it("saves a new login into the default list, or the list named", async () => {
    const seeded = await seededCore(scenario.service);
    const id = await answerOf<string>(seeded.core, { type: "itemSave", title: " Shop ", username: "kim", password: "pw", uri: " https://shop.example ", notes: "n" });
    const detail = await answerOf(seeded.core, { type: "item", id });
    expect(detail).toMatchObject({ title: "Shop", folderId: seeded.lists.passwords.id, username: "kim", password: "pw", uris: ["https://shop.example"], notes: "n" });
    const inWork = await answerOf<string>(seeded.core, { type: "itemSave", title: "Desk", folderId: seeded.lists.work.id });
    expect(await answerOf(seeded.core, { type: "item", id: inWork })).toMatchObject({ folderId: seeded.lists.work.id, uris: [] });
  });

  it.each([
    ["a read share", "read", { status: 404, code: "not_found" }],
    ["a fill share", "fill", { status: 404, code: "not_found" }],
    ["an unknown list", "missing", { status: 404, code: "not_found" }],
  ])("refuses a new login into %s", async (_name, list, error) => {
    const seeded = await seededCore(scenario.service);
    const folderId = list === "missing" ? "missing" : seeded.lists[list as "read" | "fill"].id;
    expect(await refusal(seeded.core, { type: "itemSave", title: "X", folderId })).toEqual(error);
  });

  it("keeps the first rule's match with a new address, and drops the first rule for an empty one", async () => {
    const seeded = await seededCore(scenario.service);
    const { core, items } = seeded;
    await answerOf(core, { type: "itemSave", id: items.gmail, title: "Gmail", username: "kim", password: "new secret", uri: "https://mail.example" });
    const value = () => seeded.core.item({ id: items.gmail });
    expect(await value()).toMatchObject({ uris: ["https://mail.example", "https://google.com"], password: "new secret" });
    await answerOf(core, { type: "itemSave", id: items.gmail, title: "Gmail", username: "kim", password: "new secret", uri: "" });
    expect(await value()).toMatchObject({ uris: ["https://google.com"] });
  });

  it("keeps the old password in the history and the other fields", async () => {
    const seeded = await seededCore(scenario.service);
    await answerOf(seeded.core, { type: "itemSave", id: seeded.items.gmail, title: "Mail", username: "k2", password: "changed", uri: "https://mail.google.com", notes: "note" });
    await answerOf(seeded.core, { type: "sync" });
    const stored = await readValue(seeded, seeded.items.gmail);
    expect(stored).toMatchObject({ title: "Mail", fields: { username: "k2", password: "changed", notes: "note" } });
    expect((stored as { history: { password: string }[] }).history.map((entry) => entry.password)).toEqual(["gmail secret"]);
  });

  it.each([
    ["a fill-only item", "fill", { status: 403, code: "read_only" }],
    ["an item that is not a login", "note", { status: 403, code: "read_only" }],
    ["an item of a read share", "read", { status: 403, code: "read_only" }],
    ["an item of a newer format", "newer", { status: 409, code: "newer_item" }],
    ["an unreadable item", "unreadable", { status: 404, code: "not_found" }],
  ] as const)("refuses to edit %s", async (_name, item, error) => {
    const seeded = await seededCore(scenario.service);
    expect(await refusal(seeded.core, { type: "itemSave", id: seeded.items[item], title: "Changed" })).toEqual(error);
  });

  it("moves an edited login to another list under a new id", async () => {
    const seeded = await seededCore(scenario.service);
    const moved = await answerOf<string>(seeded.core, { type: "itemSave", id: seeded.items.bank, folderId: seeded.lists.passwords.id, title: "Bank 2", username: "kim.b", password: "bank secret" });
    expect(moved).not.toBe(seeded.items.bank);
    expect(await refusal(seeded.core, { type: "item", id: seeded.items.bank })).toEqual({ status: 404, code: "not_found" });
    expect(await answerOf(seeded.core, { type: "item", id: moved })).toMatchObject({ title: "Bank 2", folderId: seeded.lists.passwords.id });
  });

  it("saves an edit first and then refuses its move to a list that is not writable", async () => {
    const seeded = await seededCore(scenario.service);
    const error = await refusal(seeded.core, { type: "itemSave", id: seeded.items.bank, folderId: seeded.lists.read.id, title: "Bank saved", username: "kim.b" });
    expect(error).toEqual({ status: 404, code: "not_found" });
    expect(await answerOf(seeded.core, { type: "item", id: seeded.items.bank })).toMatchObject({ title: "Bank saved", folderId: seeded.lists.work.id });
  });
});

describe("moving and removing", () => {
  it("answers the same id for a move into the item's own list and writes nothing", async () => {
    const seeded = await seededCore(scenario.service);
    const puts = scenario.service.log.count("PUT /api/items/:id");
    expect(await answerOf(seeded.core, { type: "itemMove", id: seeded.items.bank, folderId: seeded.lists.work.id })).toBe(seeded.items.bank);
    expect(scenario.service.log.count("PUT /api/items/:id")).toBe(puts);
  });

  it("moves into the first list when none is named, removing the original once the copy is on the service", async () => {
    const seeded = await seededCore(scenario.service);
    const copy = await answerOf<string>(seeded.core, { type: "itemMove", id: seeded.items.bank });
    await answerOf(seeded.core, { type: "sync" });
    expect(onService(seeded, copy)).toBe(true);
    expect(onService(seeded, seeded.items.bank)).toBe(false);
    expect(await answerOf(seeded.core, { type: "item", id: copy })).toMatchObject({ title: "Bank", folderId: seeded.lists.passwords.id, password: "bank secret" });
  });

  it("keeps the original when the service refuses the copy", async () => {
    const seeded = await seededCore(scenario.service);
    scenario.service.faults.set("PUT /api/items/:id", { kind: "status", status: 403, json: { error: "forbidden" } }, 1);
    expect(await refusal(seeded.core, { type: "itemMove", id: seeded.items.bank, folderId: seeded.lists.passwords.id })).toEqual({ status: 409, code: "forbidden" });
    await answerOf(seeded.core, { type: "sync" });
    expect(onService(seeded, seeded.items.bank)).toBe(true);
    expect(await answerOf(seeded.core, { type: "item", id: seeded.items.bank })).toMatchObject({ folderId: seeded.lists.work.id });
  });

  it("keeps both while offline and removes the original after the push that takes the copy", async () => {
    const seeded = await seededCore(scenario.service);
    const { faults } = scenario.service;
    for (const route of ["GET /api/sync", "PUT /api/items/:id", "DELETE /api/items/:id"]) faults.set(route, { kind: "drop" });
    const copy = await answerOf<string>(seeded.core, { type: "itemMove", id: seeded.items.bank, folderId: seeded.lists.passwords.id });
    const listed = async () => (await answerOf<{ items: Row[] }>(seeded.core, { type: "list", query: "bank" })).items.map((row) => row.id);
    expect((await listed()).sort()).toEqual([copy, seeded.items.bank].sort());
    expect(onService(seeded, seeded.items.bank)).toBe(true);
    await answerOf(seeded.core, { type: "sync" });
    expect(onService(seeded, seeded.items.bank)).toBe(true);

    faults.clear();
    await answerOf(seeded.core, { type: "sync" });
    await answerOf(seeded.core, { type: "sync" });
    expect(onService(seeded, copy)).toBe(true);
    expect(onService(seeded, seeded.items.bank)).toBe(false);
    expect(await listed()).toEqual([copy]);
  });

  it.each([
    ["an item of a read share", "read", { status: 403, code: "read_only" }],
    ["a fill-only item", "fill", { status: 403, code: "read_only" }],
  ] as const)("refuses to move %s before copying it", async (_name, item, error) => {
    const seeded = await seededCore(scenario.service);
    const puts = scenario.service.log.count("PUT /api/items/:id");
    expect(await refusal(seeded.core, { type: "itemMove", id: seeded.items[item], folderId: seeded.lists.passwords.id })).toEqual(error);
    expect(scenario.service.log.count("PUT /api/items/:id")).toBe(puts);
    expect((await answerOf<{ items: Row[] }>(seeded.core, { type: "list", query: item === "read" ? "Read only" : "Fill only" })).items).toHaveLength(1);
  });

  it("refuses to move an item with files to a list with another key", async () => {
    const seeded = await seededCore(scenario.service);
    const id = randomUUID();
    const attachment = { fileId: randomUUID(), name: "scan.pdf", type: "application/pdf", size: 10 };
    await putItem(seeded.seeder, seeded.lists.work, id, loginValue("With a file", {}, { attachments: [attachment] }));
    await answerOf(seeded.core, { type: "sync" });
    expect(await refusal(seeded.core, { type: "itemMove", id, folderId: seeded.lists.passwords.id })).toEqual({ status: 409, code: "has_files" });
    expect(await answerOf(seeded.core, { type: "item", id })).toMatchObject({ folderId: seeded.lists.work.id });
  });

  it.each([
    ["a read share's item", "read", { status: 403, code: "read_only" }],
    ["a fill-only item", "fill", { status: 403, code: "read_only" }],
    ["an unreadable item", "unreadable", { status: 404, code: "not_found" }],
  ] as const)("refuses to remove %s", async (_name, item, error) => {
    const seeded = await seededCore(scenario.service);
    expect(await refusal(seeded.core, { type: "itemRemove", id: seeded.items[item] })).toEqual(error);
  });

  it("removes an item", async () => {
    const seeded = await seededCore(scenario.service);
    expect(await answerOf(seeded.core, { type: "itemRemove", id: seeded.items.write })).toEqual({ removed: seeded.items.write });
    await answerOf(seeded.core, { type: "sync" });
    expect(onService(seeded, seeded.items.write)).toBe(false);
  });
});

describe("sync", () => {
  it("answers the status, and stays quiet offline with online false", async () => {
    const seeded = await seededCore(scenario.service);
    expect(await answerOf(seeded.core, { type: "sync" })).toMatchObject({ state: "unlocked", online: true });
    scenario.service.faults.set("GET /api/sync", { kind: "drop" });
    expect(await answerOf(seeded.core, { type: "sync" })).toMatchObject({ state: "unlocked", online: false });
    expect(await answerOf(seeded.core, { type: "browse" })).toMatchObject({ online: false });
  });
});

async function readValue(seeded: SeededCore, id: string): Promise<unknown> {
  const { decryptJson } = await import("../../web/crypto");
  const row = vaultData(scenario.service.state).items.get(id)!;
  const key = [seeded.lists.passwords, seeded.lists.work].find((list) => list.id === row.folderId)!.key;
  return decryptJson(key, id, row.ciphertext);
}
