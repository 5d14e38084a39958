// A user's walk through a file folder's documents in the real program, through its screens: upload
// by the picker, a new version, restoring the older one, how many versions are kept, downloads, and
// editing in the office program (a stand-in named by CORVANITH_OFFICE) with and without a change.
// Then the same screens again in the dark theme. Pictures under tests/artifacts/e2e/.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { AccountFixture } from "../service/standin/index";
import { useDarkTheme } from "./dark-theme";
import {
  accountWithVault,
  type Draft,
  makeFileFolder,
  notePickerClicks,
  EditorStub,
  pageQuestion,
  pickFiles,
  pressRowAction,
  rowShows,
  rowText,
  savedPath,
  statusSays,
  versionLines,
  writeDraft,
} from "./documents-steps";
import { useProgram, waitFor, type Program } from "./program";
import { ScreenUser } from "./screen-user";
import { signInOnScreen } from "./sign-in";

const HOME = "\uE011";
const DOWN = "\uE015";
const REPORT = "report.docx";
const SCAN = "scan.pdf";

// The program reads it when it starts: both runs below find the stand-in office program by it.
const office = new EditorStub();
process.env.CORVANITH_OFFICE = office.path;
const defaultProgram = new EditorStub();
afterAll(() => {
  for (const stub of [office, defaultProgram]) rmSync(stub.folder, { recursive: true, force: true });
});

interface DocumentListing {
  docs: { name: string; size: number; versions: { size: number }[] }[];
  keep: number;
  edits: unknown[];
}

/** The folder's documents as the core has them, to check what the window shows against. */
async function listing(program: Program, folderId: string): Promise<DocumentListing> {
  const answer = await program.callCore<DocumentListing>("docList", { folderId });
  if (!answer.ok) throw new Error(`docList failed: ${answer.code}`);
  return answer.value;
}

/** The file folder's id, from the vault tree the Vault tab shows. */
async function folderIdOf(program: Program, name: string): Promise<string> {
  const tree = await program.callCore<{ folders: { id: string; name: string; kind: string }[] }>("vaultTree");
  const folder = tree.ok ? tree.value.folders.find((f) => f.name === name && f.kind === "folder") : undefined;
  if (!folder) throw new Error(`no file folder ${name}`);
  return folder.id;
}

/** Draft files in the program's home, as a user has them before uploading. */
function drafts(program: Program): Record<string, Draft> {
  const folder = join(program.env.HOME!, "Drafts");
  mkdirSync(folder, { recursive: true });
  return {
    first: writeDraft(folder, REPORT, "first draft\n"),
    scan: writeDraft(folder, SCAN, "%PDF-1.4 a scanned receipt\n"),
    second: writeDraft(folder, "report-2.docx", "second draft, a little longer\n"),
    third: writeDraft(folder, "report-3.docx", "third draft, longer than the second one was\n"),
    fourth: writeDraft(folder, "report-4.docx", "fourth draft: the one that goes to the printer, at last\n"),
    fifth: writeDraft(folder, "report-5.docx", "fifth draft, short\n"),
  };
}

describe("a user's walk through a file folder's documents", () => {
  const program = useProgram();
  const main = new ScreenUser(program, "main", "light");
  let account: AccountFixture;
  let folderId: string;
  let files: Record<string, Draft>;

  const uploadFiles = (paths: string[]) =>
    pickFiles(program, main, () => main.click("Upload files", 'section[aria-label="Documents"]'), "Choose files", paths);
  const newVersion = async (name: string, draft: Draft) => {
    await pickFiles(program, main, () => pressRowAction(program, main, name, "New version…"), `New version of ${name}`, [draft.path]);
    await statusSays(program, main, `Saved a new version of ${name}.`);
  };
  const size = (draft: Draft) => `${draft.bytes.length} B`;

  it("makes a file folder in a vault and uploads two files by the picker", async () => {
    account = await accountWithVault(program, "papers@example.org", "Papers");
    await signInOnScreen(program, main, account);
    await makeFileFolder(main, "Papers", "Scans");
    folderId = await folderIdOf(program, "Scans");
    await main.shows("No files here yet. Upload some, or drop them on this page.");
    await main.picture("documents-empty");
    files = drafts(program);
    await notePickerClicks(program, main);

    await uploadFiles([files.first!.path, files.scan!.path]);
    await statusSays(program, main, "Uploaded 2 files.");
    // Each row shows its name and size; only the office file offers the office program.
    const report = await rowShows(program, main, REPORT, size(files.first!));
    expect(report).toContain("Open with Plumewick");
    const scan = await rowShows(program, main, SCAN, size(files.scan!));
    expect(scan).not.toContain("Open with Plumewick");
    expect(scan).not.toContain("Versions (");
    const shown = await main.text();
    // In name order.
    expect(shown.indexOf(REPORT)).toBeLessThan(shown.indexOf(SCAN));
    expect((await listing(program, folderId)).docs.map((d) => [d.name, d.size])).toEqual([
      [REPORT, files.first!.bytes.length],
      [SCAN, files.scan!.bytes.length],
    ]);
    await main.picture("documents-uploaded");
  });

  it("saves a new version, lists both, and restores the older one", async () => {
    await newVersion(REPORT, files.second!);
    await rowShows(program, main, REPORT, size(files.second!));
    await pressRowAction(program, main, REPORT, "Versions (1)");
    // The current file on the row, the earlier one in the list below it.
    await waitFor("the earlier version", async () => ((await versionLines(program, main, REPORT)).length === 1 ? true : undefined));
    expect(await versionLines(program, main, REPORT)).toEqual([expect.stringMatching(new RegExp(` · ${size(files.first!)}$`))]);
    await main.picture("documents-versions");

    await main.click("Restore", `ul[aria-label="Earlier versions of ${REPORT}"]`);
    await statusSays(program, main, `Restored an earlier version of ${REPORT}.`);
    await rowShows(program, main, REPORT, size(files.first!));
    // The restored file is current; the one it replaced is now the earlier version.
    await waitFor("the replaced version listed", async () => {
      const lines = await versionLines(program, main, REPORT);
      return lines.length === 1 && lines[0]!.endsWith(` · ${size(files.second!)}`) ? true : undefined;
    });
  });

  it("downloads the current file and an earlier version where the window says, with their bytes", async () => {
    await pressRowAction(program, main, REPORT, "Download");
    const saved = savedPath(await statusSays(program, main, /^Saved to .*\. If you change it there you will be asked to put it back\.$/));
    expect(saved).toBe(join(program.env.HOME!, "Downloads", REPORT));
    expect(readFileSync(saved)).toEqual(files.first!.bytes);
    await main.picture("documents-downloaded");

    await main.click("Download", `ul[aria-label="Earlier versions of ${REPORT}"]`);
    const earlier = savedPath(await statusSays(program, main, /^Saved to .*report.*\.docx$/));
    expect(dirname(earlier)).toBe(join(program.env.HOME!, "Downloads"));
    expect(earlier).not.toBe(saved);
    expect(readFileSync(earlier)).toEqual(files.second!.bytes);
  });

  it("keeps as many versions as the folder says, and lowering the count deletes the oldest after asking", async () => {
    const keep = await main.find('select[aria-label="Versions kept"]');
    expect((await listing(program, folderId)).keep).toBe(3);
    // Kept: 3 of each file, the current one and two earlier ones; the oldest goes.
    await newVersion(REPORT, files.third!);
    await newVersion(REPORT, files.fourth!);
    await rowShows(program, main, REPORT, "Versions (2)");
    await waitFor("two earlier versions, newest first", async () => {
      const lines = await versionLines(program, main, REPORT);
      return lines.length === 2 && lines[0]!.endsWith(` · ${size(files.third!)}`) && lines[1]!.endsWith(` · ${size(files.first!)}`)
        ? true
        : undefined;
    });

    // Down to 1: the page asks first, then says how many went.
    await program.driver.type(keep, HOME);
    expect(await pageQuestion(program)).toBe("Keeping 1 will delete older versions now. Continue?");
    await main.accept();
    await statusSays(program, main, "Now keeping 1. Deleted 2 older versions.");
    expect(await rowShows(program, main, REPORT, size(files.fourth!))).not.toContain("Versions (");
    expect(await versionLines(program, main, REPORT)).toEqual([]);
    await main.picture("documents-keep-1");

    // Up to 2: no question; a new version keeps exactly one earlier one.
    await program.driver.type(await main.find('select[aria-label="Versions kept"]'), DOWN);
    await statusSays(program, main, "Now keeping 2.");
    await newVersion(REPORT, files.fifth!);
    await rowShows(program, main, REPORT, "Versions (1)");
    const behind = await listing(program, folderId);
    expect(behind.keep).toBe(2);
    expect(behind.docs.find((d) => d.name === REPORT)).toMatchObject({
      size: files.fifth!.bytes.length,
      versions: [{ size: files.fourth!.bytes.length }],
    });
  });

  it("edits the file in the office program: a change is put back as a new version when the user says so", async () => {
    const addition = " Edited in the office program.";
    office.behave("changes", addition);
    const before = office.opened().length;
    await pressRowAction(program, main, REPORT, "Open with Plumewick");
    await main.shows(`${REPORT} was changed. Save your changes to the vault?`, 20_000);
    const copy = office.opened().slice(before);
    expect(copy).toHaveLength(1);
    expect(copy[0]!.endsWith(`/${REPORT}`)).toBe(true);
    expect(await main.button("Discard changes")).toBeDefined();
    await main.picture("documents-changed");

    await main.click("Save changes");
    await statusSays(program, main, `Saved your changes to ${REPORT}.`);
    await main.gone("Save your changes to the vault?");
    const edited = Buffer.concat([files.fifth!.bytes, Buffer.from(addition)]);
    await rowShows(program, main, REPORT, `${edited.length} B`);
    // A new version: the file before the edit is the earlier one (the folder keeps 2).
    const behind = await listing(program, folderId);
    expect(behind.docs.find((d) => d.name === REPORT)).toMatchObject({ size: edited.length, versions: [{ size: files.fifth!.bytes.length }] });
    expect(behind.edits).toEqual([]);
    // The decrypted copy the office program had is gone.
    expect(existsSync(copy[0]!)).toBe(false);
    // What is stored is what the office program wrote.
    await pressRowAction(program, main, REPORT, "Download");
    const saved = savedPath(await statusSays(program, main, /^Saved to .*\. If you change it there/));
    expect(readFileSync(saved)).toEqual(edited);
  });

  it("edits the file in the office program without a change: nothing new, and the window says so", async () => {
    office.behave("unchanged");
    const before = office.opened().length;
    const rowBefore = await rowText(program, main, REPORT);
    const behindBefore = await listing(program, folderId);
    await pressRowAction(program, main, REPORT, "Open with Plumewick");
    await statusSays(program, main, `${REPORT} was closed without changes.`);
    const copy = office.opened().slice(before);
    expect(copy).toHaveLength(1);
    expect(await main.text()).not.toContain("Save your changes to the vault?");
    expect(await rowText(program, main, REPORT)).toBe(rowBefore);
    const behind = await listing(program, folderId);
    expect(behind.docs).toEqual(behindBefore.docs);
    expect(behind.edits).toEqual([]);
    expect(existsSync(copy[0]!)).toBe(false);
    await main.picture("documents-unchanged");
  });

  it("opens a file in the desktop's default program and asks to put a change made there back", async () => {
    defaultProgram.becomeDefaultFor(program, "application/pdf");
    // Saved a moment after it opened, as a user does: the window watches the copy every 2.5 s.
    const addition = " Signed and scanned again.";
    defaultProgram.behave("changes", addition, 1);
    await pressRowAction(program, main, SCAN, "Open");
    await statusSays(program, main, `${SCAN} is open in your default app. If you save changes there you will be asked to put them back.`);
    const [copy] = await waitFor("the default program", async () => (defaultProgram.opened().length > 0 ? defaultProgram.opened() : undefined), 10_000);
    expect(copy!.endsWith(`/${SCAN}`)).toBe(true);
    await main.shows(`${SCAN} was changed. Save your changes to the vault?`, 15_000);
    expect(await main.button("Discard changes")).toBeDefined();
    await main.click("Save changes");
    await statusSays(program, main, `Saved your changes to ${SCAN}.`);
    const edited = Buffer.concat([files.scan!.bytes, Buffer.from(addition)]);
    expect(await rowShows(program, main, SCAN, `${edited.length} B`)).toContain("Versions (1)");
    expect(existsSync(copy!)).toBe(false);
    expect((await listing(program, folderId)).docs.find((d) => d.name === SCAN)).toMatchObject({
      size: edited.length,
      versions: [{ size: files.scan!.bytes.length }],
    });
  });

  it("asks to put back a download changed where it was saved, and offers no discarding for it", async () => {
    await pressRowAction(program, main, SCAN, "Download");
    const saved = savedPath(await statusSays(program, main, /^Saved to .*\. If you change it there you will be asked to put it back\.$/));
    expect(dirname(saved)).toBe(join(program.env.HOME!, "Downloads"));
    // The user edits the downloaded file in some other program.
    const changed = Buffer.concat([readFileSync(saved), Buffer.from(" Annotated.")]);
    writeFileSync(saved, changed);
    await main.shows(`${SCAN} was changed. Save your changes to the vault?`, 15_000);
    expect(await main.text()).not.toContain("Discard changes");
    await main.picture("documents-download-changed");
    await main.click("Save changes");
    await statusSays(program, main, `Saved your changes to ${SCAN}.`);
    await rowShows(program, main, SCAN, `${changed.length} B`);
    // What was put back is the edited download, which stays where it was.
    expect(readFileSync(saved)).toEqual(changed);
    await pressRowAction(program, main, SCAN, "Download");
    expect(readFileSync(savedPath(await statusSays(program, main, /^Saved to .*scan \(2\)\.pdf\./)))).toEqual(changed);
  });
});

describe("the documents screens in the dark theme", () => {
  useDarkTheme();
  const program = useProgram();
  const main = new ScreenUser(program, "main", "dark");

  it("draws the empty folder, the rows, the versions, a download, the keep and the office program's question dark", async () => {
    const account = await accountWithVault(program, "night-papers@example.org", "Papers");
    await signInOnScreen(program, main, account);
    await makeFileFolder(main, "Papers", "Scans");
    expect(await program.inWindow<boolean>("main", "arguments[0](matchMedia('(prefers-color-scheme: dark)').matches)")).toBe(true);
    await main.shows("No files here yet.");
    await main.picture("documents-empty");
    const files = drafts(program);
    await notePickerClicks(program, main);
    await pickFiles(program, main, () => main.click("Upload files", 'section[aria-label="Documents"]'), "Choose files", [files.first!.path, files.scan!.path]);
    await statusSays(program, main, "Uploaded 2 files.");
    await rowShows(program, main, SCAN, "B");
    await main.picture("documents-uploaded");
    await pickFiles(program, main, () => pressRowAction(program, main, REPORT, "New version…"), `New version of ${REPORT}`, [files.second!.path]);
    await pressRowAction(program, main, REPORT, "Versions (1)");
    await waitFor("the earlier version", async () => ((await versionLines(program, main, REPORT)).length === 1 ? true : undefined));
    await main.picture("documents-versions");
    await pressRowAction(program, main, REPORT, "Download");
    await statusSays(program, main, /^Saved to .*\. If you change it there/);
    await main.picture("documents-downloaded");
    await program.driver.type(await main.find('select[aria-label="Versions kept"]'), HOME);
    await main.accept();
    await statusSays(program, main, "Now keeping 1. Deleted 1 older version.");
    await main.picture("documents-keep-1");
    office.behave("changes", " Edited at night.");
    await pressRowAction(program, main, REPORT, "Open with Plumewick");
    await main.shows(`${REPORT} was changed. Save your changes to the vault?`, 20_000);
    await main.picture("documents-changed");
    await main.click("Save changes");
    await statusSays(program, main, `Saved your changes to ${REPORT}.`);
    office.behave("unchanged");
    await pressRowAction(program, main, REPORT, "Open with Plumewick");
    await statusSays(program, main, `${REPORT} was closed without changes.`);
    await main.picture("documents-unchanged");
  }, 90_000);
});
