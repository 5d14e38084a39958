// The documents view of a file folder (shown here by the Passwords tab) over the stand-in core:
// uploads, the watch on an edited copy and its question, the keep choice, read-only folders,
// opening, and files dropped on the view.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { coreCallError, problemMessage } from "../../web/ui";
import {
  FOLDER_ID,
  documentsFolder,
  openDocuments,
  showFolder,
  type DocumentsFolder,
} from "./harness/documents-folder";
import type { Screens } from "./harness/screens";
import { CoreFailure } from "./harness/standin-core";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const view = (page: Page) => page.getByRole("region", { name: "Documents" });
const row = (page: Page, name: string) => view(page).locator(".docs-list > li").filter({ has: page.locator("strong", { hasText: name }) });
const statusLine = (page: Page) => view(page).getByRole("status");
const question = (page: Page) => view(page).getByRole("alert");

function open(folder: DocumentsFolder, options: Parameters<typeof openDocuments>[2] = {}): Promise<Screens> {
  return openDocuments((o) => harness.open(o), folder, options);
}

/** Answers every dialog of the page in turn from `answers` (true accepts) and records its text. */
function answerDialogs(page: Page, answers: boolean[]): string[] {
  const asked: string[] = [];
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    void ((answers.shift() ?? false) ? dialog.accept() : dialog.dismiss());
  });
  return asked;
}

const files = (...names: string[]) => names.map((name) => ({ name, mimeType: "text/plain", buffer: Buffer.from(`contents of ${name}`) }));

async function pick(page: Page, names: string[]): Promise<void> {
  const chooser = page.waitForEvent("filechooser");
  await view(page).getByRole("button", { name: "Upload files" }).click();
  await (await chooser).setFiles(files(...names));
}

/**
 * Moves the page's clock on in small steps, letting the stand-in core's answers arrive between
 * them, until `check` holds; fails when it does not within `limitMs` of page time.
 */
async function advanceUntil(s: Screens, check: () => Promise<boolean>, limitMs = 3000): Promise<void> {
  for (let spent = 0; !(await check()); spent += 100) {
    if (spent >= limitMs) throw new Error(`not within ${limitMs} ms`);
    await s.context.clock.runFor(100);
    await new Promise((resolve) => setTimeout(resolve, 15));
  }
}

const asking = (page: Page) => async () => (await question(page).count()) > 0;
const statCount = (s: Screens, count: number) => async () => s.core.callsOf("docStat").length >= count;

describe("the documents of a folder", () => {
  it("lists the documents with their sizes, the Plumewick offer and the versions", async () => {
    for (const theme of ["light", "dark"] as const) {
      const s = await open(documentsFolder(), { theme });
      const page = s.main;
      expect(s.core.callsOf("docList").map((c) => c.args)).toEqual([{ folderId: FOLDER_ID }]);
      expect(s.core.callsOf("docApps")).toHaveLength(1);
      await expect.poll(() => view(page).locator(".docs-list .doc strong").allTextContents()).toEqual(["Notes.MD", "README", "report.pdf"]);
      expect(await view(page).locator(".docs-list .doc .small").allTextContents()).toEqual(["2 KB", "512 B", "2.3 MB"]);
      expect(await view(page).locator("h2 .count").textContent()).toBe("3");
      // Only the office file offers Plumewick; only the document with versions offers them.
      await row(page, "Notes.MD").getByRole("button", { name: "Open with Plumewick" }).waitFor();
      expect(await view(page).getByRole("button", { name: "Open with Plumewick" }).count()).toBe(1);
      expect(await view(page).getByRole("button", { name: /^Versions/ }).allTextContents()).toEqual(["Versions (1)"]);

      await row(page, "Notes.MD").getByRole("button", { name: "Versions (1)" }).click();
      const versions = view(page).getByRole("list", { name: "Earlier versions of Notes.MD" });
      expect(await versions.locator("li .grow").textContent()).toBe("01/03/2026, 08:15:00 · 1023 B");
      await s.screenshot(`documents-${theme}`);
    }
  });

  it("offers no Plumewick when the office program is missing, and says when the folder is empty", async () => {
    const s = await open(documentsFolder({ plumewick: false, docs: [] }));
    await view(s.main).getByText("No files here yet. Upload some, or drop them on this page.").waitFor();
    expect(await view(s.main).locator("h2 .count").textContent()).toBe("0");

    const t = await open(documentsFolder({ plumewick: false }));
    await row(t.main, "Notes.MD").getByRole("button", { name: "Open", exact: true }).waitFor();
    expect(await view(t.main).getByRole("button", { name: "Open with Plumewick" }).count()).toBe(0);
  });
});

describe("uploading", () => {
  it.each([
    [["one.txt"], "Uploaded 1 file."],
    [["a.txt", "b.txt", "c.txt"], "Uploaded 3 files."],
  ])("picking %j uploads each in turn and reads the folder again", async (names, sentence) => {
    const folder = documentsFolder();
    const s = await open(folder);
    await pick(s.main, names);
    await expect.poll(() => statusLine(s.main).textContent()).toBe(sentence);
    expect(s.core.callsOf("docUpload").map((c) => c.args)).toEqual(
      names.map((name) => ({ folderId: FOLDER_ID, file: { name, size: `contents of ${name}`.length, type: "text/plain" } })),
    );
    await expect.poll(() => s.core.callsOf("docList").length).toBe(2);
    for (const name of names) await row(s.main, name).waitFor();
    // The picker is emptied, so the same file can be chosen again.
    expect(await view(s.main).getByLabel("Choose files").evaluate((input) => (input as HTMLInputElement).files?.length)).toBe(0);
  });

  it("stops at a failing file, keeps its name in the status line and lists the ones before it", async () => {
    const folder = documentsFolder();
    const s = await open(folder);
    const normal = folder.docs.length;
    s.core.answer("docUpload", (args: Record<string, unknown>) => {
      const file = args.file as { name: string; size: number };
      if (file.name === "b.txt") throw new CoreFailure(503, "offline");
      folder.docs.push({ id: `doc-${file.name}`, name: file.name, size: file.size });
      return { uploaded: file.name };
    });
    await pick(s.main, ["a.txt", "b.txt", "c.txt"]);
    await expect.poll(() => s.main.locator(".problem").textContent()).toBe(problemMessage(coreCallError(503, "offline")));
    expect(await statusLine(s.main).textContent()).toBe("Uploading b.txt…");
    expect(s.core.callsOf("docUpload").map((c) => (c.args.file as { name: string }).name)).toEqual(["a.txt", "b.txt"]);
    await row(s.main, "a.txt").waitFor();
    expect(folder.docs).toHaveLength(normal + 1);
    expect(await s.main.locator(".problem").textContent()).toBe(problemMessage(coreCallError(503, "offline")));
  });

  it("uploads the files dropped on the view and outlines it while they are over it", async () => {
    const s = await open(documentsFolder());
    const section = view(s.main);
    const drag = (type: string, withFiles: boolean) =>
      section.evaluate(
        (target, { type, withFiles }) => {
          const data = new DataTransfer();
          if (withFiles) {
            data.items.add(new File(["first"], "dropped-1.txt", { type: "text/plain" }));
            data.items.add(new File(["second!"], "dropped-2.csv", { type: "text/csv" }));
          } else data.setData("text/plain", "not a file");
          const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data });
          target.dispatchEvent(event);
          return event.defaultPrevented;
        },
        { type, withFiles },
      );

    // Dragged text is not taken.
    expect(await drag("dragover", false)).toBe(false);
    expect(await section.getAttribute("class")).toBe("results docs");
    expect(await drag("dragover", true)).toBe(true);
    await expect.poll(() => section.getAttribute("class")).toBe("results docs over");
    await section.evaluate((target) => target.dispatchEvent(new DragEvent("dragleave", { bubbles: true })));
    await expect.poll(() => section.getAttribute("class")).toBe("results docs");

    await drag("dragover", true);
    expect(await drag("drop", true)).toBe(true);
    await expect.poll(() => statusLine(s.main).textContent()).toBe("Uploaded 2 files.");
    expect(await section.getAttribute("class")).toBe("results docs");
    expect(s.core.callsOf("docUpload").map((c) => c.args.file)).toEqual([
      { name: "dropped-1.txt", size: 5, type: "text/plain" },
      { name: "dropped-2.csv", size: 7, type: "text/csv" },
    ]);
    await row(s.main, "dropped-2.csv").waitFor();
  });
});

describe("a read-only folder", () => {
  it("hides the write actions and the drop zone but keeps Open and the downloads", async () => {
    const s = await open(documentsFolder({ canEdit: false }));
    const page = s.main;
    await row(page, "Notes.MD").waitFor();
    expect(await view(page).locator(".keep").textContent()).toBe("Keeps 5 versions of each file.");
    expect(await view(page).getByLabel("Versions kept").count()).toBe(0);
    for (const name of ["Upload files", "New version…", "Rename", "Delete"]) {
      expect(await view(page).getByRole("button", { name, exact: true }).count(), name).toBe(0);
    }
    expect(await view(page).getByRole("button", { name: "Open", exact: true }).count()).toBe(3);
    expect(await view(page).getByRole("button", { name: "Download", exact: true }).count()).toBe(3);
    await row(page, "Notes.MD").getByRole("button", { name: "Versions (1)" }).click();
    const versions = view(page).getByRole("list", { name: "Earlier versions of Notes.MD" });
    expect(await versions.getByRole("button").allTextContents()).toEqual(["Download"]);

    const dropped = await view(page).evaluate((target) => {
      const data = new DataTransfer();
      data.items.add(new File(["x"], "x.txt"));
      const over = new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data });
      target.dispatchEvent(over);
      const drop = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data });
      target.dispatchEvent(drop);
      return [over.defaultPrevented, drop.defaultPrevented];
    });
    expect(dropped).toEqual([false, false]);
    expect(await view(page).getAttribute("class")).toBe("results docs");
    expect(s.core.callsOf("docUpload")).toEqual([]);

    const empty = await open(documentsFolder({ canEdit: false, docs: [] }));
    await view(empty.main).getByText("No files here.", { exact: true }).waitFor();
  });
});

describe("the keep line", () => {
  it.each([
    { to: "3", asks: true, accept: false, sent: null, sentence: "" },
    { to: "3", asks: true, accept: true, sent: 3, sentence: "Now keeping 3. Deleted 1 older version." },
    { to: "1", asks: true, accept: true, sent: 1, sentence: "Now keeping 1. Deleted 3 older versions." },
    { to: "7", asks: false, accept: false, sent: 7, sentence: "Now keeping 7." },
  ])("choosing $to from 5 (asks: $asks, accepted: $accept)", async ({ to, asks, accept, sent, sentence }) => {
    const folder = documentsFolder({
      docs: [{ id: "d", name: "plan.odt", size: 10, versions: ["a", "b", "c"].map((v, i) => ({ fileId: v, size: i, savedAt: "" })) }],
    });
    const s = await open(folder);
    const asked = answerDialogs(s.main, [accept]);
    const choice = view(s.main).getByLabel("Versions kept");
    expect(await choice.inputValue()).toBe("5");
    expect(await choice.locator("option").first().textContent()).toBe("1 (only the latest)");
    await choice.selectOption(to);
    if (sent === null) {
      await expect.poll(() => asked.length).toBe(1);
      await expect.poll(() => choice.inputValue()).toBe("5");
    } else {
      await expect.poll(() => statusLine(s.main).textContent()).toBe(sentence);
      await expect.poll(() => choice.inputValue()).toBe(to);
    }
    expect(asked).toEqual(asks ? [`Keeping ${to} will delete older versions now. Continue?`] : []);
    expect(s.core.callsOf("docSetKeep").map((c) => c.args)).toEqual(sent === null ? [] : [{ folderId: FOLDER_ID, keep: sent }]);
  });

  it("draws no empty version list once keeping 1 took the unfolded versions, and keeps the name on one line", async () => {
    const s = await open(documentsFolder());
    const page = s.main;
    answerDialogs(page, [true]);
    await row(page, "Notes.MD").getByRole("button", { name: "Versions (1)" }).click();
    const versions = view(page).getByRole("list", { name: "Earlier versions of Notes.MD" });
    await versions.waitFor();
    await view(page).getByLabel("Versions kept").selectOption("1");
    await expect.poll(() => statusLine(page).textContent()).toBe("Now keeping 1. Deleted 1 older version.");
    expect(await row(page, "Notes.MD").getByRole("button", { name: /^Versions/ }).count()).toBe(0);
    expect(await versions.count()).toBe(0);
    // With one action fewer the actions fit beside the name again; the name keeps its room rather
    // than being broken letter by letter.
    const lines = await row(page, "Notes.MD").locator("strong").evaluate((name) => {
      const range = document.createRange();
      range.selectNodeContents(name);
      return range.getClientRects().length;
    });
    expect(lines).toBe(1);
  });
});

describe("opening a document", () => {
  it("makes one request for two quick presses and blocks every Open until it answers", async () => {
    const s = await open(documentsFolder());
    const held = s.core.hold("docOpen");
    const openButton = row(s.main, "Notes.MD").getByRole("button", { name: "Open", exact: true });
    await openButton.evaluate((button) => {
      (button as HTMLButtonElement).click();
      (button as HTMLButtonElement).click();
    });
    await held.reached;
    await expect.poll(() => statusLine(s.main).textContent()).toBe("Opening Notes.MD…");
    for (const button of await view(s.main).getByRole("button", { name: /^Open/ }).all()) expect(await button.isDisabled()).toBe(true);
    await openButton.dispatchEvent("click");
    expect(s.core.callsOf("docOpen").map((c) => c.args)).toEqual([{ id: "doc-notes", using: "default" }]);

    held.answer({ app: "default", changed: false, path: "/run/c/Notes.MD", name: "Notes.MD" });
    await expect.poll(() => openButton.isDisabled()).toBe(false);
    expect(s.core.callsOf("docOpen")).toHaveLength(1);
  });

  it.each([
    {
      outcome: "closed without changes",
      answer: { app: "plumewick", changed: false, path: null, name: "Notes.MD" },
      status: "Notes.MD was closed without changes.",
    },
    { outcome: "the office program missing", fail: [409, "no_plumewick"], status: "Plumewick was not found on this computer." },
    { outcome: "an editor failure", fail: [500, "error"], status: "Could not open Notes.MD." },
  ])("with Plumewick: $outcome", async ({ answer, fail, status }) => {
    const s = await open(documentsFolder());
    if (fail) s.core.fail("docOpen", fail[0] as number, fail[1] as string);
    else s.core.answer("docOpen", answer);
    await row(s.main, "Notes.MD").getByRole("button", { name: "Open with Plumewick" }).click();
    await expect.poll(() => statusLine(s.main).textContent()).toBe(status);
    expect(s.core.callsOf("docOpen").map((c) => c.args)).toEqual([{ id: "doc-notes", using: "plumewick" }]);
    // Opening reports in the status line only, never in the problem line, and asks nothing.
    expect(await s.main.locator(".problem").count()).toBe(0);
    expect(await question(s.main).count()).toBe(0);
    expect(s.core.callsOf("docStat")).toEqual([]);
  });

  it("asks at once when Plumewick reports the copy changed", async () => {
    const s = await open(documentsFolder());
    s.core.answer("docOpen", { app: "plumewick", changed: true, path: "/run/c/Notes.MD", name: "Notes.MD" });
    await row(s.main, "Notes.MD").getByRole("button", { name: "Open with Plumewick" }).click();
    await expect.poll(() => question(s.main).textContent()).toContain("Notes.MD was changed. Save your changes to the vault?");
    expect(await statusLine(s.main).textContent()).toBe("");
  });
});

describe("the watched copy", () => {
  it("asks within 2.5 s after the copy open in the default program changed, and saves it back", async () => {
    const folder = documentsFolder();
    const s = await open(folder);
    await row(s.main, "Notes.MD").getByRole("button", { name: "Open", exact: true }).click();
    await expect
      .poll(() => statusLine(s.main).textContent())
      .toBe("Notes.MD is open in your default app. If you save changes there you will be asked to put them back.");
    const path = folder.edits[0]!.path;
    await expect.poll(() => s.core.callsOf("docStat").length).toBe(1);

    await advanceUntil(s, statCount(s, 2));
    expect(await question(s.main).count()).toBe(0);

    folder.files.set(path, [1600, 9_000]);
    await advanceUntil(s, asking(s.main));
    expect(await question(s.main).textContent()).toContain("Notes.MD was changed. Save your changes to the vault?");
    expect(s.core.callsOf("docStat").map((c) => c.args)).toEqual([{ path }, { path }, { path }]);
    // The watch ended with the change.
    await s.context.clock.runFor(6000);
    expect(s.core.callsOf("docStat")).toHaveLength(3);

    await question(s.main).getByRole("button", { name: "Save changes" }).click();
    await expect.poll(() => statusLine(s.main).textContent()).toBe("Saved your changes to Notes.MD.");
    expect(s.core.callsOf("docKeepEdit").map((c) => c.args)).toEqual([{ id: "doc-notes", path }]);
    expect(await question(s.main).count()).toBe(0);
    await expect.poll(() => s.core.callsOf("docList").length).toBe(2);
  });

  it("watches a download, offers no discarding for it, and ends the watch when the file cannot be read", async () => {
    const folder = documentsFolder();
    const s = await open(folder);
    await row(s.main, "report.pdf").getByRole("button", { name: "Download" }).click();
    const saved = "/home/ada/Downloads/report.pdf";
    await expect
      .poll(() => statusLine(s.main).textContent())
      .toBe(`Saved to ${saved}. If you change it there you will be asked to put it back.`);
    await expect.poll(() => s.core.callsOf("docStat").length).toBe(1);
    folder.files.set(saved, [1, 1]);
    await advanceUntil(s, asking(s.main));
    expect(await question(s.main).getByRole("button").allTextContents()).toEqual(["Save changes", "Not now"]);
    await question(s.main).getByRole("button", { name: "Not now" }).click();
    expect(await question(s.main).count()).toBe(0);
    expect(s.core.callsOf("docDropEdit")).toEqual([]);

    // A second download whose file goes away: the failing look ends the watch silently.
    await row(s.main, "README").getByRole("button", { name: "Download" }).click();
    await expect.poll(() => s.core.callsOf("docStat").length).toBe(3);
    folder.files.clear();
    await advanceUntil(s, statCount(s, 4));
    await s.context.clock.runFor(6000);
    expect(s.core.callsOf("docStat")).toHaveLength(4);
    expect(await question(s.main).count()).toBe(0);
    expect(await s.main.locator(".problem").count()).toBe(0);
  });

  it("asks again about a changed copy after Not now once the view is left or the app was locked", async () => {
    const path = "/run/user/1000/corvanith-doc-1/Notes.MD";
    const folder = documentsFolder({ edits: [{ id: "doc-notes", name: "Notes.MD", path, changed: true }] });
    const s = await open(folder);
    const page = s.main;
    await expect.poll(() => question(page).textContent()).toContain("Notes.MD was changed.");
    await question(page).getByRole("button", { name: "Not now" }).click();
    expect(await question(page).count()).toBe(0);
    // Not now keeps the copy: nothing is discarded, and a reload in the same view does not ask again.
    await view(page).getByLabel("Versions kept").selectOption("6");
    await expect.poll(() => s.core.callsOf("docList").length).toBe(2);
    expect(await question(page).count()).toBe(0);
    expect(s.core.callsOf("docDropEdit")).toEqual([]);

    await page.getByRole("navigation", { name: "Where you are" }).getByRole("button", { name: "Passwords" }).click();
    await showFolder(page);
    await question(page).waitFor();

    await question(page).getByRole("button", { name: "Not now" }).click();
    await page.getByRole("button", { name: "Lock", exact: true }).click();
    await page.getByLabel("Master password").fill("correct horse");
    await page.getByRole("button", { name: "Unlock", exact: true }).click();
    await showFolder(page);
    await expect.poll(() => question(page).textContent()).toContain("Notes.MD was changed.");
    expect(s.core.callsOf("docDropEdit")).toEqual([]);
  });

  it("asks before discarding the changes to a copy", async () => {
    const path = "/run/user/1000/corvanith-doc-1/Notes.MD";
    const folder = documentsFolder({ edits: [{ id: "doc-notes", name: "Notes.MD", path, changed: true }] });
    const s = await open(folder);
    const asked = answerDialogs(s.main, [false, true]);
    const discard = question(s.main).getByRole("button", { name: "Discard changes" });
    await discard.waitFor();
    await s.screenshot("documents-question-light");
    await discard.click();
    await expect.poll(() => asked).toEqual(["Discard your changes to Notes.MD?"]);
    expect(await question(s.main).count()).toBe(1);
    expect(s.core.callsOf("docDropEdit")).toEqual([]);

    await discard.click();
    await expect.poll(() => s.core.callsOf("docDropEdit").map((c) => c.args)).toEqual([{ path }]);
    expect(asked).toEqual(["Discard your changes to Notes.MD?", "Discard your changes to Notes.MD?"]);
    expect(await question(s.main).count()).toBe(0);
  });

  it("watches a copy the core still tracks unchanged when the folder is shown", async () => {
    const path = "/run/user/1000/corvanith-doc-2/README";
    const folder = documentsFolder({ edits: [{ id: "doc-readme", name: "README", path, changed: false }] });
    folder.files.set(path, [512, 1_000]);
    const s = await open(folder);
    await expect.poll(() => s.core.callsOf("docStat").map((c) => c.args)).toEqual([{ path }]);
    expect(await question(s.main).count()).toBe(0);
    folder.files.set(path, [600, 1_000]);
    await advanceUntil(s, asking(s.main));
    expect(await question(s.main).textContent()).toContain("README was changed.");
  });
});

describe("the row actions", () => {
  it("renames, deletes after asking, restores and downloads an earlier version", async () => {
    const folder = documentsFolder();
    const s = await open(folder);
    const page = s.main;
    const asked = answerDialogs(page, [false, true]);

    await row(page, "README").getByRole("button", { name: "Rename" }).click();
    const form = view(page).getByRole("form", { name: "Rename file" });
    const field = form.getByLabel("File name");
    expect(await field.inputValue()).toBe("README");
    expect(await field.evaluate((input) => input === document.activeElement)).toBe(true);
    await s.screenshot("documents-rename-light");
    await field.fill("  ");
    expect(await form.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await field.fill("READ ME.txt");
    await form.getByRole("button", { name: "Save" }).click();
    await row(page, "READ ME.txt").waitFor();
    expect(s.core.callsOf("docRename").map((c) => c.args)).toEqual([{ id: "doc-readme", name: "READ ME.txt" }]);
    expect(await form.count()).toBe(0);

    await row(page, "report.pdf").getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => asked).toEqual(["Delete report.pdf?"]);
    expect(s.core.callsOf("docRemove")).toEqual([]);
    await row(page, "report.pdf").getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => s.core.callsOf("docRemove").map((c) => c.args)).toEqual([{ id: "doc-report" }]);
    await expect.poll(() => row(page, "report.pdf").count()).toBe(0);

    s.core.answer("docRestore", { restored: "v-notes-1" });
    s.core.answer("docVersionDownload", { name: "Notes (2026-03-01).MD", savedTo: "/home/ada/Downloads/Notes (2026-03-01).MD" });
    await row(page, "Notes.MD").getByRole("button", { name: "Versions (1)" }).click();
    const versions = view(page).getByRole("list", { name: "Earlier versions of Notes.MD" });
    await versions.getByRole("button", { name: "Download" }).click();
    await expect.poll(() => statusLine(page).textContent()).toBe("Saved to /home/ada/Downloads/Notes (2026-03-01).MD");
    expect(s.core.callsOf("docStat")).toEqual([]);
    await versions.getByRole("button", { name: "Restore" }).click();
    await expect.poll(() => statusLine(page).textContent()).toBe("Restored an earlier version of Notes.MD.");
    expect(s.core.callsOf("docRestore").map((c) => c.args)).toEqual([{ id: "doc-notes", fileId: "v-notes-1" }]);
  });

  it("sends a new version from the row's own picker", async () => {
    const s = await open(documentsFolder());
    s.core.answer("docNewVersion", { replaced: "doc-notes" });
    const chooser = s.main.waitForEvent("filechooser");
    await row(s.main, "Notes.MD").getByRole("button", { name: "New version…" }).click();
    const picked = await chooser;
    expect(picked.isMultiple()).toBe(false);
    await picked.setFiles(files("draft.md"));
    await expect.poll(() => statusLine(s.main).textContent()).toBe("Saved a new version of Notes.MD.");
    expect(s.core.callsOf("docNewVersion").map((c) => c.args)).toEqual([
      { id: "doc-notes", file: { name: "draft.md", size: "contents of draft.md".length, type: "text/plain" } },
    ]);
  });
});
