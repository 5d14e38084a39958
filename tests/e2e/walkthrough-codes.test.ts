// The Codes tab walked through the real program: accounts added from an otpauth:// link, a Google
// Authenticator export link and a picture of a QR code given to the picture picker, then a
// favourite, a rename and a move; and a second device of the same account (another client core
// against the same service) sending a one-time code that this program puts on the clipboard.
// Each screen is kept as a picture in the light and the dark theme.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { answerOf, coreRig, signInByCode, type CoreRig } from "../service/core-harness";
import { base32Decode, totpCode } from "../service/standin/totp";
import { migrationLink, NotificationWatch, writeQrPng } from "./codes-steps";
import { useProgram, waitFor, type Program } from "./program";
import { ScreenUser } from "./screen-user";
import { useDarkTheme } from "./dark-theme";
import { FAST_KDF, signInOnScreen } from "./sign-in";
import { readClipboard } from "./x-clipboard";

const LINKED = { issuer: "GitLab", account: "anna@example.org", secret: "JBSWY3DPEHPK3PXPJBSWY3DP" };
const EXPORTED = [
  { issuer: "Dropbox", name: "anna.d@example.org", secret: Buffer.from("dropbox-secret-0123456789") },
  { issuer: "Proton", name: "Proton:anna@proton.example", secret: Buffer.from("proton-secret-9876543210") },
];
const CONTROL = "\uE009";
const CRUMBS = 'nav[aria-label="Where you are"]';
const PICTURED = { issuer: "Fastmail", account: "anna@fastmail.example", secret: "KRSXG5CTMVRXEZLUKRSXG5CT" };

const otpauth = ({ issuer, account, secret }: { issuer: string; account: string; secret: string }) =>
  `otpauth://totp/${encodeURIComponent(issuer)}:${encodeURIComponent(account)}?secret=${secret}&issuer=${encodeURIComponent(issuer)}`;

/** A new account of the stand-in, signed in through the window. */
async function signInAs(program: Program, main: ScreenUser, email: string): Promise<AccountFixture> {
  const account = await addAccount(program.service, { email, password: "codes for every door", ...FAST_KDF });
  await signInOnScreen(program, main, account);
  return account;
}

/** Types into a field that is named only by its own label (no label element around it), replacing
 *  what it held. */
async function typeInto(program: Program, user: ScreenUser, css: string, text: string): Promise<void> {
  const field = await user.find(css);
  await program.driver.type(field, `${CONTROL}a${CONTROL}`);
  await program.driver.type(field, text);
}

interface Card {
  name: string;
  account: string;
  code: string;
  favourite: boolean;
}

/** The code cards the window lists, in order. */
async function cards(program: Program): Promise<Card[]> {
  return program.inWindow<Card[]>("main", `arguments[0]([...document.querySelectorAll("li.auth-card")].map((card) => ({
    name: card.querySelector(".auth-names strong")?.textContent ?? "",
    account: card.querySelector(".auth-names span")?.textContent ?? "",
    code: card.querySelector(".totp")?.textContent ?? "",
    favourite: card.querySelector("button[aria-pressed]")?.getAttribute("aria-pressed") === "true",
  })))`);
}

/** Waits until the window lists exactly these names, in this order. */
async function listed(program: Program, names: string[]): Promise<Card[]> {
  return waitFor(`the cards ${names.join(", ")}`, async () => {
    const shown = await cards(program);
    return shown.map((card) => card.name).join("|") === names.join("|") ? shown : undefined;
  }, 15_000);
}

/** The code a card shows is the secret's code for now ("123 456"), allowing for the second the
 *  window takes to roll over at a step's end. */
async function expectCurrentCode(program: Program, name: string, secret: Uint8Array): Promise<void> {
  const before = Date.now();
  const card = (await cards(program)).find((shown) => shown.name === name);
  const after = Date.now();
  expect(card?.code).toMatch(/^\d{3} \d{3}$/u);
  const expected = new Set([totpCode(secret, before - 1_500), totpCode(secret, before), totpCode(secret, after)]);
  expect(expected).toContain(card!.code.replace(" ", ""));
}

/** Waits until another X client reads the secret's code on the CLIPBOARD: the code of the step at
 *  `from` or of any step since. */
async function waitForClipboard(secret: Uint8Array, from: number): Promise<void> {
  let held = "";
  await waitFor("the code on the clipboard", async () => {
    held = await readClipboard();
    const now = Date.now();
    return held === totpCode(secret, from) || held === totpCode(secret, now) ? true : undefined;
  }, 15_000).catch((error: unknown) => {
    throw new Error(`${String(error)}; the clipboard holds "${held}"`);
  });
}

/** Reads a pasted link in the add panel and adds what it found under the names it suggests. */
async function addPasted(main: ScreenUser, text: string, found: string, added: string, onFound: (shown: string) => Promise<void> = async () => undefined): Promise<void> {
  await main.click("Add accounts", "section");
  await main.fill("Or paste a setup key", text, "section");
  await main.click("Read", "section");
  await onFound(await main.shows(found));
  return addFound(main, found, added);
}

async function addFound(main: ScreenUser, found: string, added: string): Promise<void> {
  const count = /Found (\d+)/u.exec(found)![1]!;
  await main.click(`Add ${count}`, "section");
  await main.shows(added);
}

describe("the Codes tab, light", () => {
  const program = useProgram();
  const main = new ScreenUser(program, "main", "light");
  let account: AccountFixture;
  let folder = "";
  let pictures = "";

  beforeAll(() => {
    pictures = mkdtempSync(join(tmpdir(), "codes-qr-"));
  });
  afterAll(() => rmSync(pictures, { recursive: true, force: true }));

  it("adds an account from a pasted otpauth:// link and shows its current code", async () => {
    account = await signInAs(program, main, "anna@example.org");
    for (const secret of [LINKED.secret, PICTURED.secret]) program.service.canaries.add(`code secret ${secret}`, secret);
    await main.click("Codes", 'nav[aria-label="Sections"]');
    await main.shows("Search above, or open All or a folder. Star a code to keep it here.");
    await main.picture("codes-empty");

    await addPasted(main, otpauth(LINKED), "Found 1 new account:", "Added 1 account.", async (found) => {
      expect(found).toContain(LINKED.account);
      // The name starts as the issuer.
      expect(await program.inWindow<string>("main", 'arguments[0](document.querySelector("input[aria-label=\\"Name for account 1\\"]").value)')).toBe(LINKED.issuer);
      await main.picture("codes-add-found");
    });

    // The tab goes to the folder the account went to.
    const shown = await listed(program, [LINKED.issuer]);
    expect(shown[0]!.account).toBe(LINKED.account);
    await expectCurrentCode(program, LINKED.issuer, base32Decode(LINKED.secret));
    folder = await program.inWindow<string>("main", 'arguments[0](document.querySelector("nav.crumbs [aria-current=page]").textContent)');
    await main.picture("codes-folder");
  });

  it("adds both accounts of a Google Authenticator export link", async () => {
    await addPasted(main, migrationLink(EXPORTED), "Found 2 new accounts:", "Added 2 accounts.");
    const shown = await listed(program, ["Dropbox", LINKED.issuer, "Proton"]);
    // The issuer written before the account name is not repeated as part of it.
    expect(shown.map((card) => card.account)).toEqual(["anna.d@example.org", LINKED.account, "anna@proton.example"]);
    for (const exported of EXPORTED) await expectCurrentCode(program, exported.issuer, exported.secret);
  });

  it("adds an account from a picture of its QR code chosen with the picture picker", async () => {
    const png = join(pictures, "fastmail-qr.png");
    writeQrPng(otpauth(PICTURED), png);
    await main.click("Add accounts", "section");
    await main.button("Choose a picture of the QR code", "section");
    // Under automation WebKit hands the page's file choice to the driver instead of opening the
    // desktop's file dialog, so the picture is chosen the driver's way: its path sent to the picker.
    await program.driver.type(await main.find('input[type="file"][accept="image/*"]'), png);
    // The decoded link is read at once, as if pasted.
    const found = await main.shows("Found 1 new account:");
    expect(found).toContain(PICTURED.account);
    await addFound(main, "Found 1", "Added 1 account.");
    await listed(program, ["Dropbox", PICTURED.issuer, LINKED.issuer, "Proton"]);
    await expectCurrentCode(program, PICTURED.issuer, base32Decode(PICTURED.secret));
  });

  it("keeps favourites on the Codes home page, by name", async () => {
    await main.click(`Make ${LINKED.issuer} a favourite`, "section");
    await main.shows(`${LINKED.issuer} is a favourite. It shows on the Codes home page.`);
    await main.click("Make Dropbox a favourite", "section");
    await main.shows("Dropbox is a favourite. It shows on the Codes home page.");
    const inFolder = await cards(program);
    expect(inFolder.filter((card) => card.favourite).map((card) => card.name)).toEqual(["Dropbox", LINKED.issuer]);
    expect(await main.text()).toContain("★ Favourite");

    await main.click("Codes", CRUMBS);
    const home = await listed(program, ["Dropbox", LINKED.issuer]);
    expect(home.every((card) => card.favourite)).toBe(true);
    await main.picture("codes-home");
  });

  it("renames a code", async () => {
    await main.openTile(folder);
    await listed(program, ["Dropbox", PICTURED.issuer, LINKED.issuer, "Proton"]);
    await main.click("Rename Proton", "section");
    await main.find('[role="form"][aria-label="Rename Proton"]');
    await typeInto(program, main, '[role="form"][aria-label="Rename Proton"] input[aria-label="New name"]', "Proton Mail");
    await main.picture("codes-rename");
    await main.click("Save", '[role="form"][aria-label="Rename Proton"]');
    await main.shows("Renamed to Proton Mail.");
    const shown = await listed(program, ["Dropbox", PICTURED.issuer, LINKED.issuer, "Proton Mail"]);
    expect(shown[3]!.account).toBe("anna@proton.example");
  });

  it("moves a code to a new folder", async () => {
    await main.click("Codes", CRUMBS);
    await main.click("New folder", "section");
    await typeInto(program, main, '[role="form"][aria-label="New folder"] input[aria-label="Folder name"]', "Work");
    await main.click("Create", '[role="form"][aria-label="New folder"]');
    await waitFor("the new-folder form to close", async () => ((await program.driver.find('[role="form"][aria-label="New folder"]')) === undefined ? true : undefined));
    await main.openTile(folder);
    const choice = await waitFor("the move choice", () => program.driver.find("select[aria-label=\"Move Proton Mail to\"]"));
    await program.driver.type(choice, "Work");
    await main.shows("Moved Proton Mail to Work.");
    await listed(program, ["Dropbox", PICTURED.issuer, LINKED.issuer]);

    await main.click("Codes", CRUMBS);
    await main.openTile("Work");
    await listed(program, ["Proton Mail"]);
    await expectCurrentCode(program, "Proton Mail", EXPORTED[1]!.secret);
    await main.picture("codes-moved");
  });

  it("copies a code from its card for another program to paste", async () => {
    const card = `//li[contains(@class, 'auth-card')][.//strong[normalize-space(.)='${PICTURED.issuer}']]`;
    await main.click("Codes", CRUMBS);
    await main.openTile(folder);
    const copy = await waitFor("the card's Copy button", () => program.driver.find(`${card}//button[normalize-space(.)='Copy']`, "xpath"));
    const pressedAt = Date.now();
    await main.press(copy);
    await main.shows(`Code for ${PICTURED.issuer} copied. It is cleared in 30 seconds.`);
    await waitForClipboard(base32Decode(PICTURED.secret), pressedAt - 1_000);
  });

  it("takes in a one-time code another device of the account sends: on the clipboard, with a notification", async () => {
    const notifications = new NotificationWatch(program.env);
    let other: CoreRig | undefined;
    try {
      other = coreRig({ deviceName: "Anna's laptop", clipboard: async () => null });
      await signInByCode(other.core, program.service, account);
      await answerOf(other.core, { type: "sync" });
      const targets = await answerOf<{ id: string; name: string }[]>(other.core, { type: "targets" });
      expect(targets).toHaveLength(1);
      const rows = (await answerOf<{ rows: { id: string; name: string }[] }>(other.core, { type: "authList" })).rows;
      const gitlab = rows.find((row) => row.name === LINKED.issuer);
      expect(gitlab).toBeDefined();

      const sentAt = Date.now();
      expect(await answerOf(other.core, { type: "send", id: gitlab!.id, field: "totp", to: targets[0]!.id })).toMatchObject({ sent: true });
      const secret = base32Decode(LINKED.secret);
      // The clipboard may still hold the code copied before: wait for this one.
      await waitForClipboard(secret, sentAt - 1_000);
      const notice = await waitFor("the notification", async () => notifications.seen().find((seen) => seen.title === "One-time code copied"), 10_000);
      expect(notice.body).toBe(`From Anna's laptop: ${LINKED.issuer}. Cleared in 30 s.`);
    } finally {
      notifications.stop();
      if (other) await answerOf(other.core, { type: "lock" }).catch(() => undefined);
    }
  });
});

describe("the Codes tab, dark", () => {
  useDarkTheme();
  const program = useProgram();
  const main = new ScreenUser(program, "main", "dark");

  it("draws the Codes screens dark", async () => {
    await signInAs(program, main, "night@example.org");
    expect(await program.inWindow<boolean>("main", "arguments[0](matchMedia('(prefers-color-scheme: dark)').matches)")).toBe(true);
    await main.click("Codes", 'nav[aria-label="Sections"]');
    await main.shows("Search above, or open All or a folder. Star a code to keep it here.");
    await main.picture("codes-empty");
    await addPasted(main, migrationLink(EXPORTED), "Found 2 new accounts:", "Added 2 accounts.", () => main.picture("codes-add-found"));
    await listed(program, ["Dropbox", "Proton"]);
    await main.click("Make Dropbox a favourite", "section");
    await main.shows("Dropbox is a favourite.");
    await main.picture("codes-folder");
    await main.click("Rename Proton", "section");
    await main.find('[role="form"][aria-label="Rename Proton"]');
    await main.picture("codes-rename");
    await main.click("Cancel", '[role="form"][aria-label="Rename Proton"]');
    await main.click("Codes", CRUMBS);
    await listed(program, ["Dropbox"]);
    await main.picture("codes-home");
    await main.click("New folder", "section");
    await typeInto(program, main, '[role="form"][aria-label="New folder"] input[aria-label="Folder name"]', "Work");
    await main.click("Create", '[role="form"][aria-label="New folder"]');
    await main.openTile("Work");
    await main.shows("No codes in this folder yet.");
    await main.click("Codes", CRUMBS);
    await main.openTile("Codes");
    await program.driver.type(await main.find('select[aria-label="Move Proton to"]'), "Work");
    await main.shows("Moved Proton to Work.");
    await main.picture("codes-moved");
  });
});
