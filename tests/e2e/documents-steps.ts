// What the documents walkthrough needs besides the shared harness: an account with a vault made on
// another device, a document's row and versions as the window shows them, the file pickers, and a
// stand-in editing program that edits (or leaves alone) its file.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { createVault, deviceOf } from "../service/vault-scenario";
import { waitFor, type Program } from "./program";
import type { ScreenUser } from "./screen-user";
import { FAST_KDF } from "./sign-in";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** An XPath literal for a text without both kinds of quote. */
const literal = (text: string): string => (text.includes("'") ? `"${text}"` : `'${text}'`);

/** An account whose vault `vaultName` was made on another of its devices (this program makes no
 *  vaults), so the Vault tab has a vault to make a file folder in. */
export async function accountWithVault(program: Program, email: string, vaultName: string): Promise<AccountFixture> {
  const account = await addAccount(program.service, { email, password: `${email} walks with papers`, ...FAST_KDF });
  await createVault(await deviceOf(program.service, account), vaultName);
  return account;
}

/** Vault tab → the vault's tile → "New file folder" → its name → Create: the new folder's documents. */
export async function makeFileFolder(main: ScreenUser, vaultName: string, folderName: string): Promise<void> {
  await main.click("Vault", "header");
  await main.click(vaultName, 'section[aria-label="Vaults"]');
  await main.click("New file folder");
  await main.fill("Folder name", folderName, '[role="form"][aria-label="New file folder"]');
  await main.click("Create", '[role="form"][aria-label="New file folder"]');
  await main.find('section[aria-label="Documents"]', 20_000);
}

const ROW = (name: string) =>
  `//section[@aria-label='Documents']//ul[contains(@class, 'docs-list')]/li[div[@class='doc']//strong[normalize-space(.)=${literal(name)}]]`;

/** Presses one of the actions of the document `name`'s row. */
export async function pressRowAction(program: Program, main: ScreenUser, name: string, action: string): Promise<void> {
  await main.focus();
  const xpath = `${ROW(name)}/div[@class='doc']//button[normalize-space(.)=${literal(action)}][not(@disabled)]`;
  await main.press(await waitFor(`${action} of ${name}`, () => program.driver.find(xpath, "xpath"), 15_000));
}

/** The row of the document `name` as the window shows it (name, size, actions), or undefined. */
export async function rowText(program: Program, main: ScreenUser, name: string): Promise<string | undefined> {
  await main.focus();
  const text = await program.driver.executeAsync<string | null>(
    `const [xpath, done] = arguments;
     const row = document.evaluate(xpath, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     done(row ? row.querySelector('.doc').innerText : null);`,
    ROW(name),
  );
  return text ?? undefined;
}

/** Waits until the row of `name` shows `wanted` and answers its text. */
export async function rowShows(program: Program, main: ScreenUser, name: string, wanted: string | RegExp): Promise<string> {
  return waitFor(`the row of ${name} to show ${String(wanted)}`, async () => {
    const text = await rowText(program, main, name);
    return text !== undefined && (typeof wanted === "string" ? text.includes(wanted) : wanted.test(text)) ? text : undefined;
  }, 20_000);
}

/** The lines of the unfolded list of `name`'s earlier versions ("<when> · <size>"). */
export async function versionLines(program: Program, main: ScreenUser, name: string): Promise<string[]> {
  await main.focus();
  return program.driver.executeAsync<string[]>(
    `const [label, done] = arguments;
     const list = [...document.querySelectorAll('ul.versions')].find((ul) => ul.getAttribute('aria-label') === label);
     done(list ? [...list.querySelectorAll('li > span')].map((span) => span.innerText.trim()) : []);`,
    `Earlier versions of ${name}`,
  );
}

/** The documents view's status line. */
export async function statusLine(program: Program, main: ScreenUser): Promise<string> {
  await main.focus();
  return program.driver.executeAsync<string>(
    "arguments[0](document.querySelector('section[aria-label=\"Documents\"] [role=\"status\"]')?.innerText ?? '')",
  );
}

/** Waits for the status line to say `wanted` and answers it. */
export async function statusSays(program: Program, main: ScreenUser, wanted: string | RegExp): Promise<string> {
  return waitFor(`the status line to say ${String(wanted)}`, async () => {
    const line = await statusLine(program, main);
    return (typeof wanted === "string" ? line === wanted : wanted.test(line)) ? line : undefined;
  }, 20_000);
}

/** The text of the question the page asks (`window.confirm`), once it is asked. */
export async function pageQuestion(program: Program): Promise<string> {
  const { base, id } = program.driver;
  return waitFor("the page's question", async () => {
    const response = await fetch(`${base}/session/${id}/alert/text`);
    return response.ok ? ((await response.json()) as { value: string }).value : undefined;
  }, 10_000);
}

/** Remembers in the page which file pickers were asked to open, so a step can check that a button
 *  reached its picker. */
export async function notePickerClicks(program: Program, main: ScreenUser): Promise<void> {
  await main.focus();
  await program.driver.executeAsync(
    `globalThis.__pickersAsked = [];
     document.addEventListener('click', (event) => {
       const target = event.target;
       if (target instanceof HTMLInputElement && target.type === 'file') globalThis.__pickersAsked.push(target.getAttribute('aria-label'));
     }, true);
     arguments[0](null);`,
  );
}

/** Presses `button` (found already), checks that it opened the picker labelled `picker`, and picks
 *  `paths` there. Under the driver the engine answers a file picker itself instead of showing the
 *  desktop's chooser (a key press from the X server reaches the picker just the same and no chooser
 *  appears), so the files are handed to the picker the driver's way: the paths sent to its input. */
export async function pickFiles(program: Program, main: ScreenUser, press: () => Promise<void>, picker: string, paths: string[]): Promise<void> {
  await main.focus();
  await program.driver.executeAsync("globalThis.__pickersAsked = []; arguments[0](null)");
  await press();
  await waitFor(`the picker "${picker}" to be asked`, async () => {
    const asked = await program.driver.executeAsync<string[]>("arguments[0](globalThis.__pickersAsked ?? [])");
    return asked.includes(picker) ? true : undefined;
  }, 10_000);
  const input = await waitFor(`the picker "${picker}"`, () => program.driver.find(`input[type="file"][aria-label=${JSON.stringify(picker)}]`), 10_000);
  await program.driver.type(input, paths.join("\n"));
}

/** A file the walkthrough sends, with its content. */
export interface Draft {
  path: string;
  bytes: Buffer;
}

export function writeDraft(folder: string, name: string, content: string): Draft {
  const path = join(folder, name);
  writeFileSync(path, content);
  return { path, bytes: Buffer.from(content) };
}

/** The path in a "Saved to <path>…" status line. */
export function savedPath(status: string): string {
  const match = /^Saved to (.+?)(?:\. If you change it there.*)?$/.exec(status);
  if (!match) throw new Error(`no saved path in "${status}"`);
  return match[1]!;
}

/** A stand-in for an editing program (the office program named by CORVANITH_OFFICE, or the
 *  desktop's default program for a type): it logs the path it was given and, when told to, changes
 *  the file before it ends (as a user saving in the editor would). */
export class EditorStub {
  readonly folder = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "editor-stub-"));
  readonly path = join(this.folder, "editor");
  readonly log = join(this.folder, "opened.log");

  constructor() {
    this.behave("unchanged");
  }

  /** "changes" appends `addition` (no quotes in it) to the file, after `afterSeconds` (a user
   *  typing before saving); "unchanged" only reads it. */
  behave(how: "changes" | "unchanged", addition = "", afterSeconds = 0): void {
    if (/['\\]/.test(addition)) throw new Error("the stub's addition must be plain text");
    const edit = how === "changes" ? `sleep ${afterSeconds}\nprintf '%s' '${addition}' >> "$1"` : `cat "$1" > /dev/null`;
    writeFileSync(this.path, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.log}'\n${edit}\n`);
    chmodSync(this.path, 0o700);
  }

  /** The paths it was started with, in order. */
  opened(): string[] {
    return existsSync(this.log) ? readFileSync(this.log, "utf8").split("\n").filter((line) => line !== "") : [];
  }

  /** Makes it the desktop's default program for `mimeType` in the program's profile (a desktop
   *  entry in its data folder, the choice in its mimeapps.list). */
  becomeDefaultFor(program: Program, mimeType: string): void {
    const applications = join(program.env.XDG_DATA_HOME!, "applications");
    mkdirSync(applications, { recursive: true });
    writeFileSync(
      join(applications, "stub-editor.desktop"),
      `[Desktop Entry]\nType=Application\nName=Stub editor\nExec=${this.path} %f\nMimeType=${mimeType};\nNoDisplay=true\n`,
    );
    writeFileSync(join(program.env.XDG_CONFIG_HOME!, "mimeapps.list"), `[Default Applications]\n${mimeType}=stub-editor.desktop\n`);
  }
}
