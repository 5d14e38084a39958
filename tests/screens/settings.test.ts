// The Settings screen in Chromium over the stand-in core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { OpenOptions, Screens } from "./harness/screens";
import { unlockedStatus } from "./harness/statuses";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();
const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
/** The PIN field (the form around it is named "PIN" too). */
const pinField = (page: Page) => page.getByRole("form", { name: "PIN" }).getByLabel("PIN", { exact: true });
const statusLine = (page: Page, text: string) => page.getByRole("status").getByText(text, { exact: true });

const prefs = {
  defaultMinutes: 15,
  units: [
    { id: "personal", name: "Personal", lockMinutes: 15, openOnUnlock: true, locked: false },
    { id: "safe", name: "Safe", lockMinutes: 5, openOnUnlock: true, locked: true },
  ],
};

async function settings(options: OpenOptions = {}, section = "Security"): Promise<Screens> {
  const s = await harness.open({
    ...options,
    script: (core, shell) => {
      core.answer("lockPrefs", prefs);
      options.script?.(core, shell);
    },
  });
  await button(s.main, "Settings").click();
  await s.main.getByRole("tab", { name: section }).click();
  await s.main.getByRole("tabpanel", { name: section }).waitFor();
  return s;
}

describe("the Settings screen", () => {
  it("lists the six sections with Security chosen; Fill only says there is nothing to set", async () => {
    for (const theme of ["light", "dark"] as const) {
      const s = await settings({ theme, status: unlockedStatus({ pin: true }) });
      await s.main.getByRole("region", { name: "Vault locks" }).waitFor();
      expect(await s.main.getByRole("tab").allTextContents()).toEqual(["Security", "Fill", "Codes", "Devices", "Account", "About"]);
      expect(await s.main.getByRole("tab", { selected: true }).textContent()).toBe("Security");
      await s.screenshot(`settings-security-${theme}`);
      await s.close();
    }
    const s = await settings({}, "Fill");
    expect(await s.main.getByRole("tabpanel", { name: "Fill" }).textContent()).toBe(
      "Nothing to set here on this device. Filling a login on a site is switched on or off for that site on its own page, under the login.",
    );
    await button(s.main, "‹ Back").click();
    expect(await s.main.getByRole("tab").count()).toBe(0);
  });

  it("saves the lock minutes and says so", async () => {
    const s = await settings({ script: (core) => core.answer("setLockMinutes", unlockedStatus({ lockMinutes: 30 })) });
    await s.main.getByLabel("Lock a vault after this many minutes without use (unless it has its own time below)").fill("30");
    await button(s.main, "Save").first().click();
    await statusLine(s.main, "Saved.").waitFor();
    expect(s.core.callsOf("setLockMinutes")[0]?.args).toEqual({ minutes: 30 });
  });
});

describe("vault lock settings", () => {
  it("saving without changes sends no units and still says Saved; a vault with its own password never opens at unlock", async () => {
    const s = await settings({ script: (core) => core.answer("setLockPrefs", prefs) });
    const safeOpens = s.main.getByLabel("Open Safe when I unlock");
    await safeOpens.waitFor();
    expect(await safeOpens.isChecked()).toBe(false);
    expect(await safeOpens.isDisabled()).toBe(true);
    expect(await s.main.getByText("A vault with its own password always asks for it.").count()).toBe(1);
    const save = s.main.getByRole("region", { name: "Vault locks" }).getByRole("button", { name: "Save" });
    await save.click();
    await statusLine(s.main, "Saved").waitFor();
    expect(s.core.callsOf("setLockPrefs")[0]?.args).toEqual({ units: {} });
  });

  it("sends only the changed units, with both values, and an edit clears the status", async () => {
    const s = await settings({ script: (core) => core.answer("setLockPrefs", prefs) });
    const save = s.main.getByRole("region", { name: "Vault locks" }).getByRole("button", { name: "Save" });
    await s.main.getByLabel("Open Personal when I unlock").uncheck();
    await save.click();
    await statusLine(s.main, "Saved").waitFor();
    await s.main.getByLabel("Lock Safe after (minutes)").fill("45");
    expect(await statusLine(s.main, "Saved").count()).toBe(0);
    await save.click();
    await statusLine(s.main, "Saved").waitFor();
    expect(s.core.callsOf("setLockPrefs").map((call) => call.args)).toEqual([
      { units: { personal: { lockMinutes: 15, openOnUnlock: false } } },
      { units: { safe: { lockMinutes: 45, openOnUnlock: false } } },
    ]);
  });

  it("is left out when the preferences cannot be read", async () => {
    const s = await settings({ script: (core) => core.fail("lockPrefs", 423, "locked") });
    await s.main.getByRole("form", { name: "PIN" }).waitFor();
    expect(await s.main.getByRole("region", { name: "Vault locks" }).count()).toBe(0);
    expect(await s.main.locator(".problem").count()).toBe(0);
  });
});

describe("PIN set-up", () => {
  it("two different entries say so and send nothing", async () => {
    const s = await settings();
    await pinField(s.main).fill("123456");
    await s.main.getByLabel("The PIN again").fill("123457");
    await button(s.main, "Set PIN").click();
    await statusLine(s.main, "The two PINs are not the same.").waitFor();
    expect(s.core.callsOf("setPin")).toHaveLength(0);
  });

  it("sets a PIN, then offers to change or remove it; removing brings back Set PIN", async () => {
    const s = await settings({
      script: (core) => {
        core.answer("setPin", unlockedStatus({ pin: true }));
        core.answer("removePin", unlockedStatus({ pin: false }));
      },
    });
    await pinField(s.main).fill("123456");
    await s.main.getByLabel("The PIN again").fill("123456");
    await button(s.main, "Set PIN").click();
    await statusLine(s.main, "PIN set.").waitFor();
    expect(s.core.callsOf("setPin")[0]?.args).toEqual({ pin: "123456" });
    expect(await s.main.getByLabel("New PIN").inputValue()).toBe("");
    expect(await s.main.getByLabel("The PIN again").inputValue()).toBe("");
    await button(s.main, "Remove PIN").click();
    await statusLine(s.main, "PIN removed.").waitFor();
    await button(s.main, "Set PIN").waitFor();
    expect(await pinField(s.main).count()).toBe(1);
  });

  it("a PIN of the wrong form shows the core's sentence and keeps the entries", async () => {
    const s = await settings({ script: (core) => core.fail("setPin", 400, "bad_pin_format") });
    await pinField(s.main).fill("12");
    await s.main.getByLabel("The PIN again").fill("12");
    await button(s.main, "Set PIN").click();
    await s.main.locator(".problem").getByText("A PIN is 6 to 12 digits.").waitFor();
    expect(await pinField(s.main).inputValue()).toBe("12");
  });
});

describe("the other sections", () => {
  it("the extension switch follows the core's answer, also after a failure", async () => {
    const s = await settings({}, "Devices");
    const box = s.main.getByRole("checkbox", { name: /Unlock the browser extension from here/ });
    s.core.failOnce("setExtensionUnlock", 503, "no_browsers");
    await box.click();
    await s.main.locator(".problem").waitFor();
    expect(await box.isChecked()).toBe(false);
    s.core.answer("setExtensionUnlock", unlockedStatus({ unlocksExtension: true }));
    await box.click();
    await s.main.waitForFunction(() => document.querySelector<HTMLInputElement>(".switchrow input")?.checked === true);
    expect(s.core.callsOf("setExtensionUnlock").map((call) => call.args)).toEqual([{ on: true }, { on: true }]);
  });

  it("Codes opens the Codes view; Account names the host and asks before discarding waiting changes", async () => {
    const s = await settings({ status: unlockedStatus({ pending: 2 }) }, "Codes");
    expect(await s.main.locator("details summary b").count()).toBeGreaterThan(0);
    await s.main.getByRole("tab", { name: "Account" }).click();
    await s.main.getByText("Signed in to sync.corvanith.org as ada@example.com.").waitFor();
    await button(s.main, "Sign out of this computer").click();
    await s.main.getByText("2 changes have not reached the service yet. Signing out discards them.").waitFor();
    await s.screenshot("settings-sign-out-question-dark");
    expect(s.core.callsOf("signOut")).toHaveLength(0);
    await s.main.getByRole("tab", { name: "Codes" }).click();
    await button(s.main, "Open Codes to add or import").click();
    expect(await s.main.getByRole("tab").count()).toBe(0);
  });
});
