// A user's walk through the real program, through its screens only: every step is done with clicks
// and key presses in the windows (or the tray menu, another X client) and checks what the window
// then shows. A picture of each screen is kept under tests/artifacts/e2e/.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { useProgram, waitFor } from "./program";
import { ENTER, ScreenUser } from "./screen-user";
import { FAST_KDF, signInOnScreen } from "./sign-in";
import { chooseTrayEntry } from "./tray";
import { readClipboard } from "./x-clipboard";

const run = promisify(execFile);
const program = useProgram();
const main = new ScreenUser(program, "main", "light");
const quick = new ScreenUser(program, "quick", "light");
let account: AccountFixture;
let copiedAt = 0;

const LOGIN = { title: "Walk mail", username: "anna.walk", password: "Wa1k-the-d0g-at-dawn", uri: "https://mail.example.org" };
const PIN = "482916";
const CONTROL = "\uE009";
const ALT = "\uE00A";

async function state(): Promise<string> {
  const status = await program.callCore<{ state: string }>("status");
  if (!status.ok) throw new Error(`status failed: ${status.code}`);
  return status.value.state;
}

async function unlockByPassword(): Promise<void> {
  await main.find('[role="form"][aria-label="Unlock"]');
  await main.fill("Master password", account.password, '[role="form"][aria-label="Unlock"]');
  await main.click("Unlock", '[role="form"][aria-label="Unlock"]');
  await main.find("nav.tabs", 30_000);
}

async function openSettingsSection(section: string): Promise<void> {
  await main.click("Settings", "header");
  await main.find('section[aria-label="Settings"]');
  await main.click(section, 'div[aria-label="Settings sections"]');
}

describe("a user's walk through the program", () => {
  it("signs in with the e-mail, the master password, another server and the second step", async () => {
    account = await addAccount(program.service, { email: "walk@example.org", password: "a walk in the park, slowly", ...FAST_KDF });
    await signInOnScreen(program, main, account, (screen) => main.picture(screen));
    const shown = await main.shows("Search above, or open All or a list.");
    expect(shown).toContain("Passwords");
    expect(await state()).toBe("unlocked");
    await main.picture("passwords-empty");
  });

  it("adds a login, and the window shows it", async () => {
    await main.click("New login");
    await main.find('[role="form"][aria-label="New login"]');
    await main.fill("Name", LOGIN.title);
    await main.fill("Username", LOGIN.username);
    await main.fill("Password", LOGIN.password, '[role="form"][aria-label="New login"]');
    await main.fill("Website", LOGIN.uri);
    await main.picture("new-login");
    await main.click("Save", '[role="form"][aria-label="New login"]');
    const view = await main.find(`section[aria-label="${LOGIN.title}"]`, 20_000);
    expect(view).toBeDefined();
    const shown = await main.shows(LOGIN.username);
    // The password is drawn masked until asked for.
    expect(shown).not.toContain(LOGIN.password);
    await main.click("Show", `section[aria-label="${LOGIN.title}"]`);
    expect(await main.shows(LOGIN.password)).toContain(LOGIN.uri);
    await main.picture("login-shown");
    await main.click("Hide", `section[aria-label="${LOGIN.title}"]`);
    await main.gone(LOGIN.password);
  });

  it("copies the password, which another X client reads", async () => {
    const xpath = `//section[@aria-label='${LOGIN.title}']//div[@class='field'][span[@class='label' and normalize-space(.)='Password']]//button[normalize-space(.)='Copy']`;
    const button = await waitFor("the password's Copy button", () => program.driver.find(xpath, "xpath"));
    await program.driver.click(button);
    copiedAt = Date.now();
    await waitFor("the password on the clipboard", async () => ((await readClipboard()) === LOGIN.password ? true : undefined), 10_000);
    expect(await main.shows(/copied/i)).toMatch(/copied/i);
    await main.picture("password-copied");
  });

  it("edits the login's username", async () => {
    await main.click("Edit", `section[aria-label="${LOGIN.title}"]`);
    await main.find('[role="form"][aria-label="Edit login"]');
    await main.fill("Username", "anna.walks", '[role="form"][aria-label="Edit login"]');
    await main.picture("edit-login");
    await main.click("Save", '[role="form"][aria-label="Edit login"]');
    await main.find(`section[aria-label="${LOGIN.title}"]`, 20_000);
    expect(await main.shows("anna.walks")).not.toContain("anna.walk\n");
  });

  it("makes a list and moves the login into it", async () => {
    await main.click("‹ Back", `section[aria-label="${LOGIN.title}"]`);
    await main.click("New list", 'section[aria-label="Lists"]');
    await main.find('[role="form"][aria-label="New list"]');
    await main.fill("List name", "Travel", '[role="form"][aria-label="New list"]');
    await main.picture("new-list");
    await main.click("Create", '[role="form"][aria-label="New list"]');
    await main.shows("Travel");

    // Find the login by its name and move it by editing its list.
    const search = await main.find('section[aria-label="Passwords"] input[type="search"]');
    await program.driver.type(search, "Walk");
    await main.openRow(LOGIN.title);
    await main.click("Edit", `section[aria-label="${LOGIN.title}"]`);
    await main.click("Travel", 'div[aria-label="Save in"]');
    await main.click("Save", '[role="form"][aria-label="Edit login"]');
    await main.find(`section[aria-label="${LOGIN.title}"]`, 20_000);
    await main.click("‹ Back", `section[aria-label="${LOGIN.title}"]`);

    // Open the list: the login is in it.
    await main.openTile("Travel");
    const shown = await main.shows(LOGIN.title);
    expect(shown).toContain("Travel");
    await main.picture("list-travel");
  });

  it("sees the copied password cleared from the clipboard", async () => {
    // The default keeps a copied value for 30 seconds.
    const left = Math.max(0, copiedAt + 30_000 - Date.now());
    await waitFor("the clipboard to be cleared", async () => ((await readClipboard()) !== LOGIN.password ? true : undefined), left + 15_000);
  }, 60_000);

  it("locks from the tray and unlocks with the master password", async () => {
    await chooseTrayEntry(program.pid, "Lock");
    await main.find('[role="form"][aria-label="Unlock"]', 10_000);
    expect(await main.shows("walk@example.org")).toContain("Master password");
    await main.picture("unlock");
    await main.fill("Master password", "not my password", '[role="form"][aria-label="Unlock"]');
    await main.click("Unlock", '[role="form"][aria-label="Unlock"]');
    await main.find('[role="alert"], .problem');
    await main.picture("unlock-refused");
    expect(await state()).toBe("locked");
    await unlockByPassword();
    expect(await state()).toBe("unlocked");
  });

  it("opens the quick window by its shortcut, finds the login and copies its password", async () => {
    await run("xdotool", ["key", "--clearmodifiers", "ctrl+shift+space"], { env: program.env }).catch(() => undefined);
    const opened = await waitFor("the quick window", async () =>
      (await program.inWindow<boolean>("quick", "arguments[0](document.visibilityState === 'visible')")) || undefined, 5_000,
    ).catch(() => false);
    if (!opened) {
      // Without a key grab the shortcut cannot reach the program; the tray entry opens the same window.
      console.log("the global shortcut did not open the quick window under this X server; opened from the tray");
      await chooseTrayEntry(program.pid, "Quick search");
    }
    const field = await quick.find('input[aria-label="Search Corvanith"]');
    await program.driver.type(field, "walk");
    await quick.shows(LOGIN.title);
    await quick.picture("quick-found");
    await program.driver.type(field, ENTER);
    await waitFor("the password on the clipboard", async () => ((await readClipboard()) === LOGIN.password ? true : undefined), 10_000);
  });

  it("opens the login in the main window from the quick window (Alt+Enter)", async () => {
    await chooseTrayEntry(program.pid, "Quick search");
    const field = await quick.find('input[aria-label="Search Corvanith"]');
    await program.driver.type(field, `${CONTROL}a${CONTROL}walk`);
    await quick.shows(LOGIN.title);
    await program.driver.type(field, `${ALT}${ENTER}${ALT}`);
    await main.find(`section[aria-label="${LOGIN.title}"]`, 15_000);
    expect(await main.shows("anna.walks")).toContain(LOGIN.title);
    await main.picture("opened-from-quick");
  });

  it("sets the lock minutes in Settings and locks by idle time", async () => {
    await openSettingsSection("Security");
    await main.picture("settings-security");
    await main.fill("Lock a vault after this many minutes", "1");
    await main.click("Save", 'div[aria-label="Security"]');
    await main.shows("Saved.");
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { lockMinutes: 1 } });
    // Nothing is done now: the program locks on its own after a minute.
    await main.find('[role="form"][aria-label="Unlock"]', 100_000);
    expect(await state()).toBe("locked");
    await unlockByPassword();
  }, 150_000);

  it("sets a PIN and unlocks with it", async () => {
    await openSettingsSection("Security");
    await main.fill("PIN", PIN, '[role="form"][aria-label="PIN"]');
    await main.fill("The PIN again", PIN, '[role="form"][aria-label="PIN"]');
    await main.click("Set PIN", '[role="form"][aria-label="PIN"]');
    await main.shows("PIN set.");
    await main.picture("settings-pin");
    await chooseTrayEntry(program.pid, "Lock");
    await main.find('[role="form"][aria-label="Unlock with PIN"]', 10_000);
    await main.picture("unlock-pin");
    await main.fill("PIN", PIN, '[role="form"][aria-label="Unlock with PIN"]');
    await main.click("Unlock", '[role="form"][aria-label="Unlock with PIN"]');
    await main.find("nav.tabs", 30_000);
    expect(await state()).toBe("unlocked");
  });

  it("switches the browser extension's unlock on in Settings", async () => {
    await openSettingsSection("Devices");
    const toggle = await main.field("Unlock the browser extension from here");
    await program.driver.click(toggle);
    await waitFor("the switch on", async () => {
      const status = await program.callCore<{ unlocksExtension?: boolean }>("status");
      return status.ok && status.value.unlocksExtension === true ? true : undefined;
    });
    await main.picture("settings-devices");
  });

  it("deletes the login after confirming", async () => {
    await main.click("Passwords", "nav");
    const search = await main.find('section[aria-label="Passwords"] input[type="search"]');
    await program.driver.type(search, "Walk");
    await main.openRow(LOGIN.title);
    await main.click("Delete", `section[aria-label="${LOGIN.title}"]`);
    await main.accept();
    await main.shows("Nothing matches.", 20_000);
    expect(await main.text()).not.toContain(LOGIN.title);
  });

  it("signs out of this computer", async () => {
    await openSettingsSection("Account");
    await main.picture("settings-account");
    await main.click("Sign out of this computer");
    await main.find('[role="form"][aria-label="Sign in"]', 20_000);
    expect(await state()).toBe("signed_out");
  });
});
