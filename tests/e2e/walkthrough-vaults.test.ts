// A user's walk through the Vault tab of the real program, through its screens only: a vault with
// its own password opened, its picture changed, its lock settings used, and records of several
// kinds made with custom fields, a photo attached from the phone, edited and deleted. The screens
// are drawn again in the dark theme. Pictures under tests/artifacts/e2e/vault-*-{light,dark}.png.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { vaultArtFor, vaultArtNames } from "../../web/items";
import { vaultArtLabel } from "../../web/ui";
import { useDarkTheme } from "./dark-theme";
import { useProgram, waitFor, type Program } from "./program";
import { ENTER, literal, ScreenUser } from "./screen-user";
import { signInOnScreen } from "./sign-in";
import { readClipboard } from "./x-clipboard";
import { ownerOfLockedVault, PHOTO_SIZE, phoneAttachesPhoto, phoneFillsVault, type VaultOwner } from "./vault-steps";

const CONTROL = "\uE009";
const SPACE = "\uE00D";
const VAULT = "Household";
const VAULT_PASSWORD = "our house, our rules 1987";
const LIST = "Papers";

interface UnitRow {
  id: string;
  name: string;
  closed: boolean;
  art: string;
  lockMinutes: number;
}

const q = literal;

/** The steps a user takes in the Vault tab, for either theme. */
class VaultUser {
  constructor(
    readonly program: Program,
    readonly screen: ScreenUser,
  ) {}

  private get driver() {
    return this.program.driver;
  }

  async element(what: string, xpath: string, ms = 15_000): Promise<string> {
    await this.screen.focus();
    return waitFor(what, () => this.driver.find(xpath, "xpath"), ms);
  }

  async units(): Promise<UnitRow[]> {
    const answer = await this.program.callCore<UnitRow[]>("units");
    if (!answer.ok) throw new Error(`units failed: ${answer.code}`);
    return answer.value;
  }

  async unit(name: string): Promise<UnitRow> {
    const row = (await this.units()).find((unit) => unit.name === name);
    if (!row) throw new Error(`no unit ${name}`);
    return row;
  }

  /** Runs a script in the main window and answers what it gives. */
  async read<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.program.inWindow<T>("main", `const done = arguments[arguments.length - 1]; done((() => { ${script} })());`, ...args);
  }

  async openTab(): Promise<void> {
    await this.screen.click("Vault", "nav");
    await this.screen.find('section[aria-label="Vaults"]', 20_000);
  }

  /** The vault tiles as the window shows them: name, locked badge, picture source and whether it loaded. */
  async tiles(): Promise<{ name: string; locked: boolean; src: string | null; drawn: boolean }[]> {
    return this.read(`return [...document.querySelectorAll('section[aria-label="Vaults"] .vaulttiles li')].map((li) => {
      const img = li.querySelector("img.vaultart");
      return { name: li.querySelector("span:not(.vaultbadge):not(.vaultart)")?.textContent ?? "", locked: !!li.querySelector(".vaultbadge"),
        src: img ? img.getAttribute("src") : null, drawn: !!img && img.complete && img.naturalWidth > 0 };
    });`);
  }

  /** Presses the locked tile and types the vault password into the form that asks for it. */
  async openLockedVault(password: string): Promise<void> {
    await this.screen.click(`Open ${VAULT}`, 'section[aria-label="Vaults"]');
    await this.screen.find(`[role="form"][aria-label="Open ${VAULT}"]`);
    await this.screen.fill("Vault password", password, `[role="form"][aria-label="Open ${VAULT}"]`);
    await this.screen.click("Open", `[role="form"][aria-label="Open ${VAULT}"]`);
  }

  async waitInsideVault(): Promise<void> {
    await this.screen.find('section[aria-label="Items"]', 20_000);
    await this.screen.button(`${VAULT} menu`);
  }

  async menu(entry: string): Promise<void> {
    await this.screen.click(`${VAULT} menu`);
    await this.screen.click(entry, `ul[aria-label="${VAULT} menu"]`);
  }

  async openList(name: string): Promise<void> {
    const tile = await this.element(`the tile of ${name}`, `//ul[@aria-label='Lists']//button[starts-with(normalize-space(.), ${q(name)})]`);
    await this.screen.press(tile);
    await this.screen.find(`section[aria-label="Items"] h2`);
    await waitFor(`the records of ${name}`, async () => ((await this.listed()).heading.startsWith(name) ? true : undefined));
  }

  async openRecord(title: string): Promise<void> {
    const row = await this.element(`the row of ${title}`, `//section[@aria-label='Items']//li/button[.//strong[normalize-space(.)=${q(title)}]]`);
    await this.screen.press(row);
    await this.screen.find(`section.record[aria-label="${title}"]`, 20_000);
  }

  /** The rows of the record shown: label and value as drawn. */
  async recordRows(title: string): Promise<[string, string][]> {
    await this.screen.find(`section.record[aria-label="${title}"] .field`);
    return this.read(
      `return [...document.querySelectorAll("section.record .field")].filter((row) => row.closest("section.record").getAttribute("aria-label") === arguments[0])
        .map((row) => [row.querySelector(".label").textContent, row.querySelector(".value").textContent]);`,
      title,
    );
  }

  /** The heading of the records shown and each record's title and second line. */
  async listed(): Promise<{ heading: string; rows: [string, string][] }> {
    return this.read(`const items = document.querySelector('section[aria-label="Items"]');
      return { heading: items.querySelector("h2").textContent,
        rows: [...items.querySelectorAll("li button")].map((b) => [b.querySelector("strong").textContent, b.querySelector(".muted").textContent]) };`);
  }

  /** Chooses the kind of a new record from the form's "Kind" choice, from the keyboard. */
  async chooseKind(label: string): Promise<void> {
    const select = await this.screen.field("Kind", '[role="form"][aria-label="New item"]');
    // A closed choice list picks the option whose text starts with what is typed.
    await this.driver.type(select, label);
    await waitFor(`the kind ${label}`, async () =>
      (await this.read<string>(`return document.querySelector('[role="form"][aria-label="New item"] select').selectedOptions[0].textContent;`)) === label ? true : undefined, 5_000,
    );
  }

  /** Types into the template field `label` of the form `form` (secret fields have their label beside them). */
  async fillField(form: string, label: string, text: string): Promise<void> {
    const xpath = `//*[@role='form'][@aria-label=${q(form)}]//*[self::input or self::textarea][@id=//*[@role='form'][@aria-label=${q(form)}]//label[normalize-space(.)=${q(label)}]/@for or ancestor::label[normalize-space(text())=${q(label)}]]`;
    const field = await this.element(`the field ${label}`, xpath);
    await this.driver.click(field);
    await this.driver.type(field, `${CONTROL}a${CONTROL}`);
    // A line break is typed as the Enter key.
    await this.driver.type(field, text.replaceAll("\n", ENTER));
  }

  /** Adds a custom field through "Add a field", hidden when asked. */
  async addCustomField(form: string, name: string, value: string, hidden: boolean): Promise<void> {
    await this.screen.click("Add a field", `[role="form"][aria-label="${form}"]`);
    const row = `(//*[@role='form'][@aria-label=${q(form)}]//div[contains(@class, 'custom')])[last()]`;
    const nameField = await this.element("the custom field's name", `${row}//input[@aria-label='Field name']`);
    await this.driver.type(nameField, name);
    await this.driver.type(await this.element("the custom field's value", `${row}//input[@aria-label='Field value']`), value);
    if (hidden) {
      await this.driver.type(await this.element("the Hidden box", `${row}//input[@type='checkbox']`), SPACE);
      await waitFor("the value masked", async () =>
        (await this.read<string>(`return document.evaluate(${JSON.stringify(`${row}//input[@aria-label='Field value']`)}, document, null, 9, null).singleNodeValue.type;`)) === "password" ? true : undefined, 5_000,
      );
    }
  }

  async save(form: string, title: string): Promise<void> {
    await this.screen.click("Save", `[role="form"][aria-label="${form}"]`);
    await this.screen.find(`section.record[aria-label="${title}"]`, 20_000);
  }

  /** The photo tiles of the record shown, with their drawn size once each has loaded. */
  async photos(): Promise<{ name: string | null; width: number }[]> {
    return this.read(`return [...document.querySelectorAll('section.record .att-pic')].map((tile) => {
      const img = tile.querySelector("img");
      return { name: tile.getAttribute("aria-label"), width: img && img.complete ? img.naturalWidth : 0 };
    });`);
  }
}

/** Each step builds on the one before: after a failure the rest are skipped, not timed out one by one. */
function skipAfterFailure(): void {
  let failed = false;
  beforeEach((context) => {
    if (failed) context.skip();
  });
  afterEach((context) => {
    if (context.task.result?.state === "fail") failed = true;
  });
}

const BANK = { title: "Joint account", bank: "Northfield Bank", holder: "Anna and Tom Vale", number: "40-11-93 71622188" };
const PASSPORT = { title: "Anna's passport", person: "Anna Vale", document: "Passport", number: "PA 5512 9087", office: "Leeds passport office" };
const SPARE_KEY = { title: "Spare key", notes: "Under the blue flower pot,\nleft of the door." };

describe("a user's walk through the Vault tab", () => {
  const program = useProgram();
  const main = new ScreenUser(program, "main", "light");
  const user = new VaultUser(program, main);
  let owner: VaultOwner;
  let started = 0;

  beforeAll(async () => {
    started = Date.now();
    owner = await ownerOfLockedVault(program, "vale@example.org", VAULT, VAULT_PASSWORD);
    await signInOnScreen(program, main, owner.account);
  }, 60_000);
  skipAfterFailure();
  afterAll(() => console.log(`vault walkthrough (light): ${((Date.now() - started) / 1000).toFixed(1)} s`));

  it("opens the locked vault with its own password", async () => {
    await user.openTab();
    const [tile] = await user.tiles();
    expect(tile).toMatchObject({ name: VAULT, locked: true, drawn: true });
    await main.picture("vault-tiles-locked");
    await user.openLockedVault("not the vault password");
    expect(await main.shows("That is not your vault password")).toContain(`${VAULT} is locked.`);
    await main.picture("vault-open-refused");
    expect((await user.unit(VAULT)).closed).toBe(true);
    await user.openLockedVault(VAULT_PASSWORD);
    await user.waitInsideVault();
    expect(await main.shows("Pick a list above.")).toContain(`Vaults: ${VAULT}`);
    expect((await user.unit(VAULT)).closed).toBe(false);
    await main.picture("vault-inside-empty");
  });

  it("changes the vault's picture", async () => {
    const before = (await user.unit(VAULT)).art;
    expect(before).toBe(vaultArtFor(owner.vault.id, null));
    const chosen = vaultArtNames.find((name) => name !== before && name.includes("family"))!;
    await user.menu("Change picture");
    await main.find('div[role="group"][aria-label="Pick a picture"]');
    const pressed = await user.read<string[]>(`return [...document.querySelectorAll('[aria-label="Pick a picture"] button[aria-pressed="true"]')].map((b) => b.getAttribute("aria-label"));`);
    expect(pressed).toEqual([vaultArtLabel(before)]);
    await main.picture("vault-picture-picker");
    await main.click(vaultArtLabel(chosen), 'div[aria-label="Pick a picture"]');
    await waitFor("the picker to close", async () => ((await main.text()).includes("Use the default picture") ? undefined : true));
    expect((await user.unit(VAULT)).art).toBe(chosen);
    // Back at the tiles the new picture is drawn.
    await main.click("All vaults");
    const [tile] = await waitFor("the new picture drawn", async () => {
      const tiles = await user.tiles();
      return tiles[0]?.src?.includes(chosen) && tiles[0].drawn ? tiles : undefined;
    });
    expect(tile).toMatchObject({ name: VAULT, locked: false, src: `./vault-art/${chosen}.webp` });
    await main.picture("vault-tiles-new-picture");
  });

  it("makes records of several kinds with custom fields", async () => {
    await main.click(VAULT, 'section[aria-label="Vaults"]');
    await user.waitInsideVault();
    await main.click("New list");
    await main.fill("List name", LIST, '[role="form"][aria-label="New list"]');
    await main.picture("vault-new-list");
    await main.click("Create", '[role="form"][aria-label="New list"]');
    expect(await main.shows("Nothing here yet.")).toContain(LIST);

    // A bank account: a secret number, one plain and one hidden custom field.
    await main.click("New item", 'section[aria-label="Items"]');
    await main.find('[role="form"][aria-label="New item"]');
    await user.chooseKind("Bank account");
    await user.fillField("New item", "Name", BANK.title);
    await user.fillField("New item", "Bank", BANK.bank);
    await user.fillField("New item", "Account holder", BANK.holder);
    await user.fillField("New item", "Account number", BANK.number);
    await user.addCustomField("New item", "Online banking ID", "vale-4471", false);
    await user.addCustomField("New item", "Phone banking PIN", "8832", true);
    await main.picture("vault-new-record");
    await user.save("New item", BANK.title);
    expect(await user.recordRows(BANK.title)).toEqual([
      ["Bank", BANK.bank],
      ["Account holder", BANK.holder],
      ["Account number", "••••••••"],
      ["Online banking ID", "vale-4471"],
      ["Phone banking PIN", "••••••••"],
    ]);
    expect(await main.text()).not.toContain(BANK.number);
    // Each masked row uncovers on its own: the number first, then the hidden custom field.
    await main.click("Show", `section[aria-label="${BANK.title}"]`);
    expect(await main.shows(BANK.number)).not.toContain("8832");
    await main.click("Show", `section[aria-label="${BANK.title}"]`);
    await main.shows("8832");
    expect(await main.text()).toContain("Bank account");
    await main.picture("vault-record-bank");
    // The hidden custom field copies to the clipboard another program reads.
    const copy = await user.element(
      "the PIN's Copy link",
      `//section[@aria-label=${q(BANK.title)}]//div[@class='field'][span[@class='label' and normalize-space(.)='Phone banking PIN']]//button[normalize-space(.)='Copy']`,
    );
    await main.press(copy);
    await waitFor("the PIN on the clipboard", async () => ((await readClipboard()) === "8832" ? true : undefined), 10_000);
    await main.shows("Phone banking PIN copied. It is cleared in 30 seconds.");

    // An identity document with a custom field.
    await main.click("New item", 'section[aria-label="Items"]');
    await main.find('[role="form"][aria-label="New item"]');
    await user.chooseKind("Identity document");
    await user.fillField("New item", "Name", PASSPORT.title);
    await user.fillField("New item", "Whose", PASSPORT.person);
    await user.fillField("New item", "Document (ID, passport, birth certificate, …)", PASSPORT.document);
    await user.fillField("New item", "Number", PASSPORT.number);
    await user.addCustomField("New item", "Issuing office", PASSPORT.office, false);
    await user.save("New item", PASSPORT.title);
    expect(await user.recordRows(PASSPORT.title)).toEqual([
      ["Whose", PASSPORT.person],
      ["Document (ID, passport, birth certificate, …)", PASSPORT.document],
      ["Number", PASSPORT.number],
      ["Issuing office", PASSPORT.office],
    ]);

    // A note, which keeps its line breaks.
    await main.click("New item", 'section[aria-label="Items"]');
    await main.find('[role="form"][aria-label="New item"]');
    await user.fillField("New item", "Name", SPARE_KEY.title);
    await user.fillField("New item", "Notes", SPARE_KEY.notes);
    await user.save("New item", SPARE_KEY.title);
    expect(await user.recordRows(SPARE_KEY.title)).toEqual([["Notes", SPARE_KEY.notes]]);

    // The list shows the three with their kinds and second lines; the bank's secret number is not one.
    expect(await user.listed()).toEqual({
      heading: `${LIST} 3`,
      rows: [
        [PASSPORT.title, `Identity document · ${PASSPORT.number}`],
        [BANK.title, "Bank account"],
        [SPARE_KEY.title, "Note"],
      ],
    });
    await main.picture("vault-list");
  });

  it("shows a photo the phone attached, also after an edit", async () => {
    const photo = await phoneAttachesPhoto(program, owner, LIST, PASSPORT.title, "passport-page.png");
    expect(photo.length).toBeGreaterThan(0);
    // The tab reads the service again when it is opened.
    await main.click("Passwords", "nav");
    await user.openTab();
    await main.click(VAULT, 'section[aria-label="Vaults"]');
    await user.waitInsideVault();
    await user.openList(LIST);
    await user.openRecord(PASSPORT.title);
    const drawn = await waitFor("the photo drawn", async () => {
      const photos = await user.photos();
      return photos.length === 1 && photos[0]!.width === PHOTO_SIZE.width ? photos : undefined;
    });
    expect(drawn).toEqual([{ name: "View passport-page.png", width: PHOTO_SIZE.width }]);
    expect(await main.shows("Attached: passport-page.png")).toContain(PASSPORT.office);
    await main.picture("vault-record-photo");
    await main.click("View passport-page.png");
    await main.find('div.att-big[aria-label="passport-page.png"] img');
    await main.picture("vault-photo-big");
    await main.click("Close", 'div[aria-label="passport-page.png"]');
    await waitFor("the photo closed", async () => ((await user.read<number>(`return document.querySelectorAll(".att-big").length;`)) === 0 ? true : undefined));

    // Editing the record changes its fields and keeps the photo.
    await main.click("Edit", `section[aria-label="${PASSPORT.title}"]`);
    await main.find('[role="form"][aria-label="Edit item"]');
    await user.fillField("Edit item", "Number", "PA 7730 0021");
    await main.picture("vault-edit-record");
    await user.save("Edit item", PASSPORT.title);
    await main.shows("PA 7730 0021");
    expect(await user.recordRows(PASSPORT.title)).toEqual([
      ["Whose", PASSPORT.person],
      ["Document (ID, passport, birth certificate, …)", PASSPORT.document],
      ["Number", "PA 7730 0021"],
      ["Issuing office", PASSPORT.office],
    ]);
    await waitFor("the photo after the edit", async () => ((await user.photos())[0]?.width === PHOTO_SIZE.width ? true : undefined));
  });

  it("deletes a record after confirming", async () => {
    await user.openRecord(SPARE_KEY.title);
    await main.click("Delete", `section[aria-label="${SPARE_KEY.title}"]`);
    await main.accept();
    await main.shows("Pick an item to see or change it.");
    expect(await user.listed()).toEqual({
      heading: `${LIST} 2`,
      rows: [
        [PASSPORT.title, "Identity document · PA 7730 0021"],
        [BANK.title, "Bank account"],
      ],
    });
    expect(await main.text()).not.toContain(SPARE_KEY.title);

    // At the vault's top a search finds records of every list.
    await main.click(VAULT, 'nav[aria-label="Where you are"]');
    await main.shows("Pick a list above.");
    await program.driver.type(await main.find('section[aria-label="Items"] input[type="search"]'), "passport");
    await waitFor("the search's match", async () => ((await user.listed()).rows.length === 1 ? true : undefined));
    expect((await user.listed()).rows).toEqual([[PASSPORT.title, "Identity document · PA 7730 0021"]]);
    await main.picture("vault-search");
    await user.openList(LIST);
  });

  it("sets the vault's lock time, locks it now and opens it again", async () => {
    await user.menu("Lock settings");
    const minutes = await main.find(`input[aria-label="Lock ${VAULT} after (minutes)"]`);
    await main.picture("vault-lock-settings");
    await program.driver.click(minutes);
    await program.driver.type(minutes, `${CONTROL}a${CONTROL}1`);
    await main.click("Save", 'section[aria-label="Vault locks"]');
    await main.shows("Saved");
    expect((await user.unit(VAULT)).lockMinutes).toBe(1);
    await main.click("Done");

    await user.menu("Lock this vault");
    await waitFor("the tile locked", async () => ((await user.tiles())[0]?.locked ? true : undefined));
    expect((await user.unit(VAULT)).closed).toBe(true);
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { state: "unlocked" } });
    await main.picture("vault-tiles-relocked");
    await user.openLockedVault(VAULT_PASSWORD);
    await user.waitInsideVault();
    await user.openList(LIST);
  });

  it("locks the vault by itself after its minute; the window leaves the Vault tab and shows it locked", async () => {
    // Left alone on its list: the vault closes between one and two minutes after its last use,
    // and the window is built again on the Passwords tab.
    await main.find('section[aria-label="Passwords"]', 150_000);
    expect(await main.text()).not.toContain(BANK.title);
    expect((await user.unit(VAULT)).closed).toBe(true);
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { state: "unlocked" } });
    await user.openTab();
    expect(await user.tiles()).toMatchObject([{ name: VAULT, locked: true }]);
    await user.openLockedVault(VAULT_PASSWORD);
    await user.waitInsideVault();
  }, 180_000);
});

describe("the Vault tab's screens in the dark theme", () => {
  useDarkTheme();
  const program = useProgram();
  const main = new ScreenUser(program, "main", "dark");
  const user = new VaultUser(program, main);
  let owner: VaultOwner;
  let started = 0;

  beforeAll(async () => {
    started = Date.now();
    owner = await ownerOfLockedVault(program, "night.vale@example.org", VAULT, VAULT_PASSWORD);
    // Made on the phone: the list and its records, with a photo.
    await phoneFillsVault(owner, LIST, [
      {
        v: 2,
        type: "bank",
        title: BANK.title,
        fields: { bank: BANK.bank, holder: BANK.holder, number: BANK.number },
        custom: [
          { name: "Online banking ID", value: "vale-4471", hidden: false },
          { name: "Phone banking PIN", value: "8832", hidden: true },
        ],
      },
      { v: 2, type: "identity", title: PASSPORT.title, fields: { person: PASSPORT.person, document: PASSPORT.document, number: PASSPORT.number }, custom: [{ name: "Issuing office", value: PASSPORT.office, hidden: false }] },
    ]);
    await phoneAttachesPhoto(program, owner, LIST, PASSPORT.title, "passport-page.png");
    await signInOnScreen(program, main, owner.account);
  }, 60_000);
  skipAfterFailure();
  afterAll(() => console.log(`vault walkthrough (dark): ${((Date.now() - started) / 1000).toFixed(1)} s`));

  it("draws the tiles and the vault's password form dark", async () => {
    const background = await user.read<string>("return getComputedStyle(document.body).backgroundColor;");
    const [r, g, b] = (background.match(/[0-9.]+/g) ?? []).map(Number);
    expect((r! + g! + b!) / 3).toBeLessThan(100);
    await user.openTab();
    expect(await user.tiles()).toMatchObject([{ name: VAULT, locked: true, drawn: true }]);
    await main.picture("vault-tiles-locked");
    await user.openLockedVault("not the vault password");
    await main.shows("That is not your vault password");
    await main.picture("vault-open-refused");
    await user.openLockedVault(VAULT_PASSWORD);
    await user.waitInsideVault();
    await main.shows("Pick a list above.");
    await main.picture("vault-inside-empty");
  });

  it("draws the picture picker and the new picture dark", async () => {
    await user.menu("Change picture");
    await main.find('div[role="group"][aria-label="Pick a picture"]');
    await main.picture("vault-picture-picker");
    const chosen = vaultArtNames.find((name) => name.includes("documents"))!;
    await main.click(vaultArtLabel(chosen), 'div[aria-label="Pick a picture"]');
    await waitFor("the picker to close", async () => ((await main.text()).includes("Use the default picture") ? undefined : true));
    await main.click("All vaults");
    await waitFor("the new picture drawn", async () => ((await user.tiles())[0]?.src?.includes(chosen) && (await user.tiles())[0]?.drawn ? true : undefined));
    await main.picture("vault-tiles-new-picture");
    await main.click(VAULT, 'section[aria-label="Vaults"]');
    await user.waitInsideVault();
  });

  it("draws the records, the photo and the forms dark", async () => {
    await user.openList(LIST);
    expect((await user.listed()).heading).toBe(`${LIST} 2`);
    await main.picture("vault-list");
    await user.openRecord(BANK.title);
    await main.click("Show", `section[aria-label="${BANK.title}"]`);
    await main.shows(BANK.number);
    await main.picture("vault-record-bank");
    await user.openRecord(PASSPORT.title);
    await waitFor("the photo drawn", async () => ((await user.photos())[0]?.width === PHOTO_SIZE.width ? true : undefined));
    await main.picture("vault-record-photo");
    await main.click("View passport-page.png");
    await main.find('div.att-big[aria-label="passport-page.png"] img');
    await main.picture("vault-photo-big");
    await main.click("Close", 'div[aria-label="passport-page.png"]');
    await main.click("Edit", `section[aria-label="${PASSPORT.title}"]`);
    await main.find('[role="form"][aria-label="Edit item"]');
    await main.picture("vault-edit-record");
    await main.click("Cancel", '[role="form"][aria-label="Edit item"]');
    await main.click("New item", 'section[aria-label="Items"]');
    await user.chooseKind("Bank account");
    await user.addCustomField("New item", "Phone banking PIN", "8832", true);
    await main.picture("vault-new-record");
    await main.click("Cancel", '[role="form"][aria-label="New item"]');
    await main.click("New list");
    await main.find('[role="form"][aria-label="New list"]');
    await main.picture("vault-new-list");
    await main.click("Cancel", '[role="form"][aria-label="New list"]');
  });

  it("draws the lock settings dark and locks the vault", async () => {
    await user.menu("Lock settings");
    await main.find(`input[aria-label="Lock ${VAULT} after (minutes)"]`);
    await main.picture("vault-lock-settings");
    await main.click("Done");
    await user.menu("Lock this vault");
    await waitFor("the tile locked", async () => ((await user.tiles())[0]?.locked ? true : undefined));
    await main.picture("vault-tiles-relocked");
  });
});
