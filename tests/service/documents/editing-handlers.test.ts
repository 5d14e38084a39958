// External editing with a fake documents service over a real vault client and the stand-in: the
// default program, the office program changed, unchanged, missing and failing, putting an edit
// back, and the copies the run keeps track of across views, locks, sign-out and quit.
import { describe, expect, it } from "vitest";
import type { DocumentListing, OpenAnswer } from "../../../web/documents";
import { ApiError } from "../../../web/service";
import { useStandIn } from "../harness";
import { shareFolderWith, signedIn } from "../vault-scenario";
import { caller, clientFor, documentsUser, failure, handlersFor, pickedFile } from "./scenario";

const scenario = useStandIn();

const upper = (bytes: Uint8Array): Uint8Array => new TextEncoder().encode(new TextDecoder().decode(bytes).toUpperCase());

async function setUp() {
  const kim = await documentsUser(scenario.service, "kim@example.org");
  const harness = handlersFor(kim.session);
  const call = caller(harness);
  await call("docUpload", { folderId: kim.files.id, file: pickedFile("notes.md", "draft", "text/markdown") });
  const list = async () => (await call("docList", { folderId: kim.files.id })) as DocumentListing;
  const doc = (await list()).docs[0]!;
  const current = async () => {
    const row = (await list()).docs[0]!;
    const saved = (await call("docDownload", { id: doc.id })) as { savedTo: string };
    return { row, text: harness.shell.text(saved.savedTo) };
  };
  return { kim, harness, call, list, doc, current };
}

describe("opening a copy", () => {
  it.each([{ using: "default" }, { using: undefined }, { using: "word" }])("using $using opens the copy in the default program", async ({ using }) => {
    const { harness, call, doc } = await setUp();
    const answer = (await call("docOpen", { id: doc.id, using })) as OpenAnswer;
    expect(answer).toEqual({ app: "default", changed: false, path: expect.stringContaining("corvanith-doc-"), name: "notes.md" });
    expect(harness.shell.text(answer.path!)).toBe("draft");
    expect(harness.shell.calls).toContain("open notes.md default");
  });

  it("closing Plumewick without changes answers path null and the copy is gone", async () => {
    const { harness, call, doc, list } = await setUp();
    harness.shell.office = "unchanged";
    expect(await call("docOpen", { id: doc.id, using: "plumewick" })).toEqual({ app: "plumewick", changed: false, path: null, name: "notes.md" });
    expect([...harness.shell.files.keys()].filter((p) => p.includes("corvanith-doc-"))).toEqual([]);
    expect((await list()).edits).toEqual([]);
  });

  it("saving in Plumewick answers changed; keeping the edit stores a new version and wipes the copy", async () => {
    const { harness, call, doc, current } = await setUp();
    harness.shell.office = upper;
    const answer = (await call("docOpen", { id: doc.id, using: "plumewick" })) as OpenAnswer;
    expect(answer).toMatchObject({ app: "plumewick", changed: true, name: "notes.md" });
    expect(harness.shell.text(answer.path!)).toBe("DRAFT");
    expect(await call("docKeepEdit", { id: doc.id, path: answer.path })).toEqual({ replaced: doc.id });
    expect(harness.shell.files.has(answer.path!)).toBe(false);
    const { row, text } = await current();
    expect([row.name, row.type, row.versions.length, text]).toEqual(["notes.md", "text/markdown", 1, "DRAFT"]);
  });

  it("a missing office program is 409 no_plumewick and leaves no copy; a failing one passes its text on", async () => {
    const { harness, call, doc } = await setUp();
    expect(await call("docApps")).toEqual({ plumewick: false });
    expect(await failure(call("docOpen", { id: doc.id, using: "plumewick" }))).toMatchObject({ status: 409, code: "no_plumewick" });
    expect(harness.shell.files.size).toBe(0);
    harness.shell.office = "fails";
    expect(await call("docApps")).toEqual({ plumewick: true });
    const failed = await failure(call("docOpen", { id: doc.id, using: "plumewick" }));
    expect(failed).not.toBeInstanceOf(ApiError);
    expect(failed).toMatchObject({ message: "editor_failed" });
  });

  it("keeping an edit of a saved download stores a new version and leaves the download", async () => {
    const { harness, call, doc, current } = await setUp();
    const { savedTo } = (await call("docDownload", { id: doc.id })) as { savedTo: string };
    harness.shell.edit(savedTo, upper);
    await call("docKeepEdit", { id: doc.id, path: savedTo });
    expect(harness.shell.text(savedTo)).toBe("DRAFT");
    expect((await current()).text).toBe("DRAFT");
  });

  it("keeping an edit in a read-only folder is refused and the copy stays", async () => {
    const { kim, call, doc } = await setUp();
    const ana = await signedIn(scenario.service, "ana@example.org");
    await shareFolderWith(scenario.service, kim.files, ana, "read");
    const anaHarness = handlersFor({ ...kim.session, http: ana.http, client: await clientFor(ana) });
    const anaCall = caller(anaHarness);
    const answer = (await anaCall("docOpen", { id: doc.id })) as OpenAnswer;
    anaHarness.shell.edit(answer.path!, upper);
    expect(await failure(anaCall("docKeepEdit", { id: doc.id, path: answer.path }))).toMatchObject({ status: 403, code: "read_only" });
    expect(anaHarness.shell.text(answer.path!)).toBe("DRAFT");
    void call;
  });

  it("docApps, docStat and docDropEdit work while locked; dropping a discarded path answers an empty record", async () => {
    const { harness, call, doc } = await setUp();
    const answer = (await call("docOpen", { id: doc.id })) as OpenAnswer;
    harness.lock();
    expect(await call("docApps")).toEqual({ plumewick: false });
    expect(await call("docStat", { path: answer.path })).toEqual({ size: 5, mtime: expect.any(Number) });
    expect(await call("docDropEdit", { path: answer.path })).toEqual({});
    expect(await call("docDropEdit", { path: answer.path })).toEqual({});
    expect(harness.shell.files.has(answer.path!)).toBe(false);
    expect(await failure(call("docStat", { path: answer.path }))).toMatchObject({ message: "not_allowed" });
    expect(await failure(call("docOpen", { id: doc.id }))).toMatchObject({ status: 423, code: "locked" });
  });
});

describe("copies tracked for the run", () => {
  it("an edit made while the view was away and the app locked is asked about at the next listing", async () => {
    const { harness, call, doc, list } = await setUp();
    const edited = (await call("docOpen", { id: doc.id })) as OpenAnswer;
    const untouched = (await call("docOpen", { id: doc.id })) as OpenAnswer;
    harness.shell.edit(edited.path!, upper);
    harness.lock();
    expect(await failure(list())).toMatchObject({ code: "locked" });
    harness.unlock();
    expect((await list()).edits).toEqual([
      { id: doc.id, name: "notes.md", path: edited.path, changed: true },
      { id: doc.id, name: "notes.md", path: untouched.path, changed: false },
    ]);
    await call("docDropEdit", { path: edited.path });
    expect((await list()).edits.map((e) => e.path)).toEqual([untouched.path]);
    await harness.shell.discard(untouched.path!);
    expect((await list()).edits).toEqual([]);
  });

  it("an office-program edit waits for the user's word until it is kept", async () => {
    const { harness, call, doc, list } = await setUp();
    harness.shell.office = upper;
    const answer = (await call("docOpen", { id: doc.id, using: "plumewick" })) as OpenAnswer;
    expect((await list()).edits).toEqual([{ id: doc.id, name: "notes.md", path: answer.path, changed: true }]);
    await call("docKeepEdit", { id: doc.id, path: answer.path });
    expect((await list()).edits).toEqual([]);
  });

  it("sign-out wipes every tracked copy; quit wipes only the unchanged ones", async () => {
    const { harness, call, doc } = await setUp();
    const copies = async () => {
      const edited = (await call("docOpen", { id: doc.id })) as OpenAnswer;
      const untouched = (await call("docOpen", { id: doc.id })) as OpenAnswer;
      harness.shell.edit(edited.path!, upper);
      return { edited: edited.path!, untouched: untouched.path! };
    };
    const atQuit = await copies();
    await harness.copies.discardUnchanged(harness.services);
    expect([harness.shell.files.has(atQuit.edited), harness.shell.files.has(atQuit.untouched)]).toEqual([true, false]);
    const atSignOut = await copies();
    await harness.signOut();
    for (const path of [atQuit.edited, atSignOut.edited, atSignOut.untouched]) expect(harness.shell.files.has(path)).toBe(false);
    expect(harness.copies.list()).toEqual([]);
  });
});
