// The document messages against the stand-in with a real vault client: listing, upload, download,
// versions kept to the folder's keep, restore, remove, keep changes, rename, removal order, and the
// sync after a version conflict.
import { describe, expect, it } from "vitest";
import type { DocumentListing } from "../../../web/documents";
import { useStandIn } from "../harness";
import { fileStore } from "../standin/file-store";
import { anotherDevice, shareFolderWith, signedIn } from "../vault-scenario";
import { caller, clientFor, documentsUser, handlersFor, pickedFile, refusal } from "./scenario";

const scenario = useStandIn();

async function setUp(keep?: number) {
  const kim = await documentsUser(scenario.service, "kim@example.org", keep);
  const harness = handlersFor(kim.session);
  const call = caller(harness);
  const list = async () => (await call("docList", { folderId: kim.files.id })) as DocumentListing;
  const upload = async (name: string, text: string, type = "text/plain") => {
    await call("docUpload", { folderId: kim.files.id, file: pickedFile(name, text, type) });
    return (await list()).docs.find((d) => d.name === name)!;
  };
  return { kim, harness, call, list, upload };
}

const routesOf = (from: number) =>
  scenario.service.log.entries
    .slice(from)
    .map((e) => e.route)
    .filter((r) => r !== "GET /api/sync");

describe("documents", () => {
  it("uploads, lists by the plain name order with sizes and types, and downloads to the shell", async () => {
    const { kim, harness, call, list, upload } = await setUp();
    await upload("b 10.txt", "ten");
    await upload("b 2.txt", "two!");
    expect(await call("docUpload", { folderId: kim.files.id, file: pickedFile("a.bin", "x") })).toEqual({ uploaded: "a.bin" });
    const listing = await list();
    expect(listing).toMatchObject({ keep: 3, canEdit: true, edits: [] });
    expect(listing.docs.map((d) => [d.name, d.size, d.type, d.versions])).toEqual([
      ["a.bin", 1, "application/octet-stream", []],
      ["b 10.txt", 3, "text/plain", []],
      ["b 2.txt", 4, "text/plain", []],
    ]);
    const ten = listing.docs[1]!;
    expect(await call("docDownload", { id: ten.id })).toEqual({ name: "b 10.txt", savedTo: "/home/kim/Downloads/b 10.txt" });
    expect(harness.shell.text("/home/kim/Downloads/b 10.txt")).toBe("ten");
    expect(harness.shell.calls).toContain("save b 10.txt text/plain");
  });

  it("guards every message: locked first, then the folder, then write access", async () => {
    const { kim, harness, call } = await setUp();
    const ana = await signedIn(scenario.service, "ana@example.org");
    await shareFolderWith(scenario.service, kim.files, ana, "read");
    const anaHarness = handlersFor({ ...kim.session, http: ana.http, client: await clientFor(ana) });
    const anaCall = caller(anaHarness);
    expect(await refusal(call("docList", { folderId: kim.list.id }))).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(anaCall("docUpload", { folderId: kim.files.id, file: pickedFile("a", "a") }))).toEqual({ status: 403, code: "read_only" });
    expect(await anaCall("docList", { folderId: kim.files.id })).toMatchObject({ docs: [], canEdit: false });
    harness.lock();
    harness.steps.length = 0;
    expect(await refusal(call("docList", { folderId: kim.files.id }))).toEqual({ status: 423, code: "locked" });
    expect(harness.steps).toEqual(["ensureOpen"]);
  });

  it("a new version keeps the current name, takes the picked type, and keep 2 lets the oldest go only after the write", async () => {
    const { kim, call, list, upload } = await setUp(2);
    const doc = await upload("notes.md", "one", "text/markdown");
    await call("docNewVersion", { id: doc.id, file: pickedFile("other.txt", "two", "text/plain") });
    let row = (await list()).docs[0]!;
    expect([row.name, row.type, row.versions.map((v) => v.fileId)]).toEqual(["notes.md", "text/plain", [doc.fileId]]);
    const second = row.fileId!;
    const before = scenario.service.log.entries.length;
    expect(await call("docNewVersion", { id: doc.id, file: pickedFile("x", "three") })).toEqual({ replaced: doc.id });
    row = (await list()).docs[0]!;
    expect(row.versions.map((v) => v.fileId)).toEqual([second]);
    expect(routesOf(before).slice(-2)).toEqual(["PUT /api/items/:id", "DELETE /api/files/:id"]);
    expect(fileStore(scenario.service.state).committedIds()).not.toContain(doc.fileId);
    void kim;
  });

  it("a refused write deletes nothing it would have evicted, only its own upload", async () => {
    const { call, list, upload } = await setUp(1);
    const doc = await upload("a.txt", "one");
    scenario.service.faults.set("PUT /api/items/:id", { kind: "status", status: 503, json: { error: "busy" } }, 1);
    expect(await refusal(call("docNewVersion", { id: doc.id, file: pickedFile("a.txt", "two") }))).toEqual({ status: 503, code: "busy" });
    const files = fileStore(scenario.service.state).committedIds();
    expect(files).toEqual([doc.fileId]);
    expect((await list()).docs[0]!.fileId).toBe(doc.fileId);
  });

  it("restores an earlier version and removes one", async () => {
    const { call, list, upload } = await setUp(3);
    const doc = await upload("a.txt", "one");
    await call("docNewVersion", { id: doc.id, file: pickedFile("a.txt", "two") });
    await call("docNewVersion", { id: doc.id, file: pickedFile("a.txt", "three") });
    let row = (await list()).docs[0]!;
    const [two, one] = row.versions.map((v) => v.fileId);
    const three = row.fileId;
    expect(await call("docRestore", { id: doc.id, fileId: one })).toEqual({ restored: one });
    row = (await list()).docs[0]!;
    expect([row.fileId, row.versions.map((v) => v.fileId)]).toEqual([one, [three, two]]);
    expect(await call("docVersionRemove", { id: doc.id, fileId: two })).toEqual({ removed: two });
    row = (await list()).docs[0]!;
    expect(row.versions.map((v) => v.fileId)).toEqual([three]);
    expect(fileStore(scenario.service.state).committedIds().sort()).toEqual([one, three].sort());
  });

  it("downloads an earlier version under its dated name without a type", async () => {
    const { harness, call, list, upload } = await setUp();
    const doc = await upload("report.pdf", "first", "application/pdf");
    await call("docNewVersion", { id: doc.id, file: pickedFile("report.pdf", "second", "application/pdf") });
    const row = (await list()).docs[0]!;
    const version = row.versions[0]!;
    const date = version.savedAt.slice(0, 10);
    expect(await call("docVersionDownload", { id: doc.id, fileId: version.fileId })).toEqual({
      name: `report (${date}).pdf`,
      savedTo: `/home/kim/Downloads/report (${date}).pdf`,
    });
    expect(harness.shell.text(`/home/kim/Downloads/report (${date}).pdf`)).toBe("first");
    expect(harness.shell.calls).toContain(`save report (${date}).pdf `);
    expect(await refusal(call("docVersionDownload", { id: doc.id, fileId: row.fileId }))).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(call("vaultFile", { id: doc.id, fileId: version.fileId }))).toEqual({ status: 404, code: "not_found" });
  });

  it("lowering the keep from 5 to 2 over documents with 4 and 1 versions deletes 3 files", async () => {
    const { kim, call, list, upload } = await setUp(5);
    const big = await upload("big.txt", "0");
    for (const text of ["1", "2", "3", "4"]) await call("docNewVersion", { id: big.id, file: pickedFile("big.txt", text) });
    const small = await upload("small.txt", "0");
    await call("docNewVersion", { id: small.id, file: pickedFile("small.txt", "1") });
    expect((await list()).docs.map((d) => d.versions.length)).toEqual([4, 1]);
    expect(await call("docSetKeep", { folderId: kim.files.id, keep: "2" })).toEqual({ keep: 2, deleted: 3 });
    const after = await list();
    expect([after.keep, after.docs.map((d) => d.versions.length)]).toEqual([2, [1, 1]]);
    expect(fileStore(scenario.service.state).committedIds()).toHaveLength(4);
  });

  it.each([0, 11, 2.5, "two"])("refuses the keep %s with 400 and changes nothing", async (keep) => {
    const { kim, call, list } = await setUp(4);
    expect(await refusal(call("docSetKeep", { folderId: kim.files.id, keep }))).toEqual({ status: 400, code: "bad_request" });
    expect((await list()).keep).toBe(4);
  });

  it("renames the document and its current file; a blank name is refused after the access test", async () => {
    const { kim, call, list, upload } = await setUp();
    const doc = await upload("old.md", "one");
    await call("docNewVersion", { id: doc.id, file: pickedFile("x", "two") });
    expect(await refusal(call("docRename", { id: doc.id, name: "   " }))).toEqual({ status: 400, code: "bad_request" });
    expect(await call("docRename", { id: doc.id, name: "  new.md " })).toEqual({ renamed: "new.md" });
    const row = (await list()).docs[0]!;
    expect([row.name, kim.client.item(doc.id)!.value.title]).toEqual(["new.md", "new.md"]);
    expect(kim.client.item(doc.id)!.value.versions!.map((v) => v.name)).toEqual(["old.md"]);
    const ana = await signedIn(scenario.service, "ana@example.org");
    await shareFolderWith(scenario.service, kim.files, ana, "read");
    const anaCall = caller(handlersFor({ ...kim.session, http: ana.http, client: await clientFor(ana) }));
    expect(await refusal(anaCall("docRename", { id: doc.id, name: "   " }))).toEqual({ status: 403, code: "read_only" });
    expect(await refusal(anaCall("docSetKeep", { folderId: kim.files.id, keep: 0 }))).toEqual({ status: 403, code: "read_only" });
  });

  it("removes the item first, then its files (current, then versions); a refused item delete keeps every file", async () => {
    const { call, list, upload } = await setUp();
    const doc = await upload("a.txt", "one");
    await call("docNewVersion", { id: doc.id, file: pickedFile("a.txt", "two") });
    const row = (await list()).docs[0]!;
    scenario.service.faults.set("DELETE /api/items/:id", { kind: "status", status: 503, json: { error: "busy" } }, 1);
    expect(await refusal(call("docRemove", { id: doc.id }))).toEqual({ status: 503, code: "busy" });
    expect(fileStore(scenario.service.state).committedIds()).toHaveLength(2);
    const before = scenario.service.log.entries.length;
    expect(await call("docRemove", { id: doc.id })).toEqual({ removed: doc.id });
    const deletes = scenario.service.log.entries.slice(before).filter((e) => e.method === "DELETE");
    expect(deletes.map((e) => e.url)).toEqual([`/api/items/${doc.id}`, `/api/files/${row.fileId}`, `/api/files/${row.versions[0]!.fileId}`]);
    expect((await list()).docs).toEqual([]);
    expect(fileStore(scenario.service.state).committedIds()).toEqual([]);
  });

  it("after a version conflict it syncs before answering, so the next try succeeds", async () => {
    const { kim, call, upload } = await setUp();
    const doc = await upload("a.txt", "one");
    const phone = await anotherDevice(scenario.service, kim.user);
    const phoneCall = caller(handlersFor({ ...kim.session, http: phone.http, client: await clientFor(phone) }));
    await phoneCall("docRename", { id: doc.id, name: "from phone.txt" });
    const before = scenario.service.log.entries.length;
    expect(await refusal(call("docRename", { id: doc.id, name: "mine.txt" }))).toEqual({ status: 409, code: "version_conflict" });
    expect(scenario.service.log.entries.slice(before).map((e) => e.route)).toEqual(["PUT /api/items/:id", "GET /api/sync"]);
    expect(await call("docRename", { id: doc.id, name: "mine.txt" })).toEqual({ renamed: "mine.txt" });
  });
});
