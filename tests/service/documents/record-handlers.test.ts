// The record handlers of the Vault tab against the stand-in: the vault tree, record details,
// saving records through the outbox, copying fields, attached files and new folders.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { RecordDetail, VaultTree } from "../../../web/documents";
import { attachFile, writeItem } from "../../../web/documents";
import { useStandIn } from "../harness";
import { createVault, putItem, shareFolderWith, signedIn } from "../vault-scenario";
import { caller, clientFor, createList, documentsUser, handlersFor, refOf, refusal } from "./scenario";

const scenario = useStandIn();

describe("vaultTree", () => {
  it("lists Codes but not Passwords, puts Shared with me last, orders digit runs by number, and keeps secrets off the second line", async () => {
    const { service } = scenario;
    const kim = await signedIn(service, "kim@example.org");
    const passwords = await createVault(kim, "Passwords");
    await createList(kim, passwords, "Passwords");
    const codes = await createVault(kim, "Codes");
    await createList(kim, codes, "Codes");
    const v10 = await createVault(kim, "Vault 10");
    const v2 = await createVault(kim, "Vault 2");
    const list10 = await createList(kim, v2, "List 10");
    const list2 = await createList(kim, v2, "List 2");
    await putItem(kim, list10, randomUUID(), { v: 2, type: "login", title: "Bank login" });
    await putItem(kim, list10, randomUUID(), { v: 2, type: "document", title: "doc" });
    await putItem(kim, list10, randomUUID(), { v: 2, type: "bank", title: "Item 10", fields: { number: "" , holder: "x" } });
    await putItem(kim, list2, randomUUID(), { v: 2, type: "identity", title: "", fields: { name: "Kim K" } });
    await putItem(kim, list2, randomUUID(), { v: 2, type: "card", title: "Item 2", fields: { number: "4111" } });
    await putItem(kim, list2, randomUUID(), { v: 2, type: "licence", title: "Item 3", fields: { number: "DL-77" } });
    const ana = await signedIn(service, "ana@example.org");
    const anaVault = await createVault(ana, "Ana");
    const anaList = await createList(ana, anaVault, "Shared list");
    await shareFolderWith(service, anaList, kim, "read");
    const client = await clientFor(kim);
    // Direct shares form a unit of their own that starts closed.
    await client.openUnit("shared", { vmk: kim.account.vmk });
    const tree = (await caller(handlersFor({ http: kim.http, client, policy: { clipClearSeconds: 30 } }))("vaultTree")) as VaultTree;
    expect(tree.vaults.map((v) => [v.name, v.kind, v.role, v.closed])).toEqual([
      ["Codes", "personal", "owner", false],
      ["Vault 2", "personal", "owner", false],
      ["Vault 10", "personal", "owner", false],
      ["Shared with me", "shared", null, false],
    ]);
    expect(tree.folders.map((f) => [f.name, f.vaultId === "shared" ? "shared" : "vault", f.kind, f.canEdit])).toEqual([
      ["Codes", "vault", "list", true],
      ["List 2", "vault", "list", true],
      ["List 10", "vault", "list", true],
      ["Shared list", "shared", "list", false],
    ]);
    expect(tree.items.map((i) => [i.title, i.type, i.sub])).toEqual([
      ["(untitled)", "identity", "Kim K"],
      // A card's number is secret in its template: it is not the list's second line.
      ["Item 2", "card", ""],
      ["Item 3", "licence", "DL-77"],
      ["Item 10", "bank", ""],
    ]);
    expect(tree.online).toBe(true);
    void v10;
  });
});

describe("vaultItem, vaultSave, vaultCopy, vaultFile", () => {
  async function setUp() {
    const kim = await documentsUser(scenario.service, "kim@example.org");
    const harness = handlersFor(kim.session, () => Date.UTC(2025, 0, 2));
    return { kim, harness, call: caller(harness) };
  }

  it("lays a record out by its template and finds its expiry; unknown types read as notes", async () => {
    const { kim, call } = await setUp();
    const card = randomUUID();
    await putItem(kim.user, kim.list, card, { v: 2, type: "card", title: "Visa", fields: { expiry: "2/27", pin: "1234", extra: "e" } });
    const odd = randomUUID();
    await putItem(kim.user, kim.list, odd, { v: 2, type: "spaceship", title: "Odd", fields: { engine: "warp" } });
    await kim.client.sync();
    const detail = (await call("vaultItem", { id: card })) as RecordDetail;
    expect(detail).toMatchObject({ typeLabel: "Card", expiry: { label: "Expiry (MM/YY)", on: "2027-02-28" }, canEdit: true, newer: false, totp: false });
    expect(detail.fields.at(-1)).toEqual({ key: "extra", label: "extra", kind: "text", value: "e" });
    const oddDetail = (await call("vaultItem", { id: odd })) as RecordDetail;
    expect([oddDetail.typeLabel, oddDetail.fields.map((f) => [f.key, f.kind, f.value])]).toEqual([
      "Note",
      [
        ["notes", "multiline", ""],
        ["engine", "text", "warp"],
      ],
    ]);
    expect(await refusal(call("vaultItem", { id: randomUUID() }))).toEqual({ status: 404, code: "not_found" });
  });

  it("saves new records and edits through the outbox, with the refusals in their order", async () => {
    const { kim, harness, call } = await setUp();
    harness.lock();
    harness.steps.length = 0;
    expect(await refusal(call("vaultSave", { folderId: kim.list.id, title: "  " }))).toEqual({ status: 400, code: "bad_request" });
    expect(harness.steps).toEqual([]);
    const { call: open } = { call: caller(handlersFor(kim.session, () => Date.UTC(2025, 0, 2))) };
    expect(await refusal(open("vaultSave", { folderId: kim.files.id, title: "In files" }))).toEqual({ status: 404, code: "not_found" });
    const id = (await open("vaultSave", {
      folderId: kim.list.id,
      kind: "bank",
      title: " Savings ",
      fields: { bank: "Good Bank", number: 12345, holder: null },
      custom: [{ name: "Branch", value: "7" }, { name: "  ", value: "dropped" }, { name: "PIN", value: "0000", hidden: true }],
    })) as string;
    let value = kim.client.item(id)!.value as { title: string; fields: Record<string, string>; custom: unknown[] };
    expect(value.title).toBe("Savings");
    expect(value.fields).toMatchObject({ bank: "Good Bank", number: "12345", holder: "", branch: "" });
    expect(value.custom).toEqual([
      { name: "Branch", value: "7", hidden: false },
      { name: "PIN", value: "0000", hidden: true },
    ]);
    await open("vaultSave", { id, title: "Savings 2", fields: { branch: "9" } });
    value = kim.client.item(id)!.value as typeof value;
    expect([value.title, value.fields["bank"], value.fields["branch"], value.custom.length]).toEqual(["Savings 2", "Good Bank", "9", 2]);
    expect(await refusal(open("vaultSave", { id: randomUUID(), title: "x" }))).toEqual({ status: 404, code: "not_found" });
  });

  it("puts a login's changed password into its history, and not an unchanged one", async () => {
    const { kim, call } = await setUp();
    const id = randomUUID();
    await putItem(kim.user, kim.list, id, { v: 2, type: "login", title: "Mail", fields: { username: "kim", password: "old" } });
    await kim.client.sync();
    await call("vaultSave", { id, title: "Mail", fields: { password: "old" } });
    expect((kim.client.item(id)!.value as { history: unknown[] }).history).toEqual([]);
    await call("vaultSave", { id, title: "Mail", fields: { password: "new" } });
    expect((kim.client.item(id)!.value as { history: unknown[] }).history).toEqual([{ password: "old", changedAt: "2025-01-02T00:00:00.000Z" }]);
  });

  it("refuses edits of newer records and of read-only shares, and new records in read-only folders", async () => {
    const { service } = scenario;
    const kim = await documentsUser(service, "kim@example.org");
    const newer = randomUUID();
    await putItem(kim.user, kim.list, newer, { v: 3, type: "note", title: "Future" });
    const ana = await signedIn(service, "ana@example.org");
    await shareFolderWith(service, kim.list, ana, "read");
    const shared = randomUUID();
    await putItem(kim.user, kim.list, shared, { v: 2, type: "note", title: "Shared", fields: { notes: "n" } });
    await kim.client.sync();
    const call = caller(handlersFor(kim.session));
    expect(await refusal(call("vaultSave", { id: newer, title: "x" }))).toEqual({ status: 403, code: "read_only" });
    expect(((await call("vaultItem", { id: newer })) as RecordDetail).canEdit).toBe(false);
    const anaCall = caller(handlersFor({ ...kim.session, http: ana.http, client: await clientFor(ana) }));
    expect(await refusal(anaCall("vaultSave", { id: shared, title: "x" }))).toEqual({ status: 403, code: "read_only" });
    expect(await refusal(anaCall("vaultSave", { folderId: kim.list.id, title: "x" }))).toEqual({ status: 403, code: "read_only" });
    expect(await anaCall("vaultCopy", { id: shared, field: "notes" })).toEqual({ clearsIn: 30 });
  });

  it.each([
    { field: "username", copied: "kim" },
    { field: "custom:1", copied: "second" },
    { field: "custom:5", refused: "not_allowed" },
    { field: "totp", refused: "not_allowed" },
    { field: "nothing", refused: "not_allowed" },
  ])("vaultCopy of $field", async ({ field, copied, refused }) => {
    const { kim, harness, call } = await setUp();
    const id = randomUUID();
    await putItem(kim.user, kim.list, id, {
      v: 2,
      type: "login",
      title: "Mail",
      fields: { username: "kim" },
      custom: [{ name: "a", value: "first" }, { name: "b", value: "second" }, { name: "c", value: "third" }],
    });
    await kim.client.sync();
    if (refused) {
      expect(await refusal(call("vaultCopy", { id, field }))).toEqual({ status: 403, code: refused });
      expect(harness.copied).toEqual([]);
      return;
    }
    expect(await call("vaultCopy", { id, field })).toEqual({ clearsIn: 30 });
    expect(harness.copied).toEqual([{ value: copied, clearAfterMs: 30_000 }]);
    expect(harness.audited).toEqual([{ action: "item.copy", itemId: id, field }]);
  });

  it("vaultCopy uses the policy's clear time and is not failed by a failing audit", async () => {
    const kim = await documentsUser(scenario.service, "kim@example.org");
    const harness = handlersFor({ ...kim.session, policy: { clipClearSeconds: 90 } });
    harness.services.audit = async () => {
      throw new Error("audit down");
    };
    const id = randomUUID();
    await putItem(kim.user, kim.list, id, { v: 2, type: "note", title: "n", fields: { notes: "hello" } });
    await kim.client.sync();
    expect(await caller(harness)("vaultCopy", { id, field: "notes" })).toEqual({ clearsIn: 90 });
    expect(harness.copied).toEqual([{ value: "hello", clearAfterMs: 90_000 }]);
  });

  it("vaultFile answers an attached file in standard base64", async () => {
    const { kim, call } = await setUp();
    const folder = refOf(kim.client, kim.list.id);
    const item = await writeItem(kim.user.http, folder, undefined, 0, { v: 2, type: "identity", title: "Passport" });
    const photo = new Uint8Array([0xfb, 0xff, 0xbf, 1]);
    const written = await attachFile(kim.user.http, folder, item, "photo.jpg", "image/jpeg", photo);
    await kim.client.sync();
    const fileId = written.value.attachments[0]!.fileId;
    expect(await call("vaultFile", { id: item.id, fileId })).toEqual({ name: "photo.jpg", type: "image/jpeg", size: 4, data: "+/+/AQ==" });
    expect(await refusal(call("vaultFile", { id: item.id, fileId: randomUUID() }))).toEqual({ status: 404, code: "not_found" });
  });

  it("vaultFolderCreate makes a file folder in a vault and a list under a parent", async () => {
    const { kim, call } = await setUp();
    const { id: files } = (await call("vaultFolderCreate", { name: "Scans", vaultId: kim.vault.id, kind: "folder" })) as { id: string };
    const { id: sub } = (await call("vaultFolderCreate", { name: "Sub", parentId: kim.list.id })) as { id: string };
    expect(kim.client.folders.find((f) => f.id === files)).toMatchObject({ kind: "folder", parentId: null });
    expect(kim.client.folders.find((f) => f.id === sub)).toMatchObject({ kind: "list", parentId: kim.list.id });
    expect(await refusal(call("vaultFolderCreate", { name: " ", vaultId: kim.vault.id }))).toEqual({ status: 400, code: "bad_request" });
  });
});
