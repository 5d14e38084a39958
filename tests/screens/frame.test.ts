// The main window's frame in Chromium over the built pages, with the stand-in core and fake shell.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Screens } from "./harness/screens";
import { codeStatus, lockedStatus, signedOutStatus, unlockedStatus } from "./harness/statuses";
import { until } from "./harness/until";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();
let open: Screens | null = null;

async function screens(...args: Parameters<typeof harness.open>): Promise<Screens> {
  open = await harness.open(...args);
  return open;
}

/** The text of the section tab marked current, or null when none is. */
async function currentTab(page: Page): Promise<string | null> {
  return page.evaluate(() => document.querySelector('nav[aria-label="Sections"] [aria-current="true"]')?.textContent ?? null);
}

const sections = (page: Page) => page.getByRole("navigation", { name: "Sections" });
const problemLine = (page: Page) => page.locator(".problem[role=alert]");

/** The account screens are found by their form's name, the others by the placeholder's text. */
const accountForms: Readonly<Record<string, string>> = { "Sign in": "Sign in", "Second step": "Two-step code", Unlock: "Unlock" };
function screenShown(page: Page, screen: string) {
  const form = accountForms[screen];
  return form
    ? page.getByRole("form", { name: form, exact: true })
    : page.locator("main.wide").getByText(screen, { exact: true });
}

describe("the window frame", () => {
  it('shows "Loading…" under the header and the sentence when the first status read fails', async () => {
    const { main, core } = await screens({ script: (core) => core.fail("status", 0, "offline") });
    await problemLine(main).waitFor();
    expect(await problemLine(main).textContent()).toBe("Cannot reach Corvanith. Check your internet connection and try again.");
    expect(await main.locator("main.wide > p.muted").textContent()).toBe("Loading…");
    expect(await main.locator("header h1").textContent()).toBe("Corvanith");
    expect(await main.getByRole("button", { name: "Lock", exact: true }).count()).toBe(0);
    expect(core.callsOf("status")).toHaveLength(1);
  });

  it.each([
    ["signed_out", signedOutStatus(), "Sign in"],
    ["code", codeStatus(), "Second step"],
    ["locked", lockedStatus(), "Unlock"],
    ["unlocked", unlockedStatus(), "Passwords"],
  ])("shows the %s state's screen", async (_state, status, screen) => {
    const { main } = await screens({ status });
    await screenShown(main, screen).waitFor();
    const unlocked = status.state === "unlocked";
    expect(await sections(main).count()).toBe(unlocked ? 1 : 0);
    expect(await main.getByRole("button", { name: "Settings" }).count()).toBe(unlocked ? 1 : 0);
    expect(await main.locator("header img").getAttribute("src")).toBe("icons/icon-32.png");
  });

  it("marks the chosen section tab, and none while Settings is shown", async () => {
    const { main } = await screens();
    await sections(main).waitFor();
    expect(await sections(main).getByRole("button").allTextContents()).toEqual(["Passwords", "Vault", "Codes"]);
    expect(await currentTab(main)).toBe("Passwords");

    // What each tab shows first: the Vault tab's heading names the vaults.
    const headings: Record<string, string> = { Vault: "Vaults", Codes: "Codes", Passwords: "Passwords" };
    for (const tab of ["Vault", "Codes", "Passwords"]) {
      await sections(main).getByRole("button", { name: tab }).click();
      await main.locator("main.wide").getByText(headings[tab]!, { exact: true }).first().waitFor();
      expect(await currentTab(main)).toBe(tab);
      expect(await main.locator(".tabs .tab.on").allTextContents()).toEqual([tab]);
    }

    await main.getByRole("button", { name: "Settings" }).click();
    await main.locator("main.wide").getByText("Settings", { exact: true }).waitFor();
    expect(await currentTab(main)).toBeNull();
    expect(await main.getByRole("button", { name: "Settings" }).getAttribute("title")).toBe("Settings");

    await sections(main).getByRole("button", { name: "Passwords" }).click();
    await main.locator("main.wide").getByText("Passwords", { exact: true }).waitFor();
    expect(await currentTab(main)).toBe("Passwords");
  });

  it("has no section tabs when the core offers no documents, and the Vault tab falls back to Passwords", async () => {
    const { main } = await screens({ status: unlockedStatus({ canDocuments: false }) });
    await main.getByRole("button", { name: "Lock", exact: true }).waitFor();
    expect(await sections(main).count()).toBe(0);
    await main.getByRole("searchbox", { name: "Search" }).waitFor();
    expect(await main.locator("main.wide .browse").count()).toBe(1);
  });

  it("locks from the header: the button is disabled while the lock runs, then the unlock screen shows", async () => {
    const { main, core } = await screens();
    const lock = main.getByRole("button", { name: "Lock", exact: true });
    await lock.waitFor();
    const held = core.hold("lock");
    await lock.click();
    await held.reached;
    expect(await lock.isDisabled()).toBe(true);
    core.status = lockedStatus();
    held.answer(core.status);
    await screenShown(main, "Unlock").waitFor();
    expect(await main.getByRole("button", { name: "Lock", exact: true }).count()).toBe(0);
    expect(core.callsOf("lock").map((call) => call.from)).toEqual(["main"]);
  });

  it.each([
    ["a failure of its own shows the fallback and stays unlocked", 500, "error", "Something went wrong. Please try again.", "Passwords"],
    ["a locked answer reads the status again and falls back to unlock", 423, "locked", "Corvanith is locked.", "Unlock"],
    [
      "a revoked device reads the status again and falls back to sign-in",
      401,
      "revoked",
      "This computer was removed from your devices, so Corvanith signed out here.",
      "Sign in",
    ],
  ])("a failed Lock: %s", async (_name, status, code, sentence, screen) => {
    const { main, core } = await screens();
    await main.getByRole("button", { name: "Lock", exact: true }).waitFor();
    core.failOnce("lock", status, code);
    if (code === "locked") core.status = lockedStatus();
    if (code === "revoked") core.status = signedOutStatus({ reason: "revoked" });
    await main.getByRole("button", { name: "Lock", exact: true }).click();
    await problemLine(main).waitFor();
    expect(await problemLine(main).textContent()).toBe(sentence);
    await screenShown(main, screen).waitFor();
    expect(core.callsOf("status")).toHaveLength(code === "error" ? 1 : 2);
  });

  it("the tray's Lock while Settings is open rebuilds the frame; unlocked again it shows Passwords", async () => {
    const { main, core, shell } = await screens();
    await main.getByRole("button", { name: "Settings" }).click();
    await main.locator("main.wide").getByText("Settings", { exact: true }).waitFor();

    expect(await shell.send("main", "tray-lock")).toBe(1);
    await screenShown(main, "Unlock").waitFor();
    expect(core.callsOf("lock").map((call) => call.from)).toEqual(["adapter"]);
    expect(core.callsOf("status")).toHaveLength(2);

    // Unlocked elsewhere; the next frame starts on the Passwords tab, not on Settings.
    core.status = unlockedStatus();
    await open!.lockChanged();
    await sections(main).waitFor();
    expect(await currentTab(main)).toBe("Passwords");
  });

  it("a vault closing on its own while the Vault tab is shown rebuilds the frame on Passwords", async () => {
    const { main, core } = await screens();
    await sections(main).getByRole("button", { name: "Vault" }).click();
    expect(await currentTab(main)).toBe("Vault");
    await open!.lockChanged();
    await main.waitForFunction(() => document.querySelector('[aria-current="true"]')?.textContent === "Passwords");
    expect(core.callsOf("status")).toHaveLength(2);
  });

  it("clears the problem line when the next action starts", async () => {
    const { main, core } = await screens();
    core.failOnce("lock", 500, "error");
    await main.getByRole("button", { name: "Lock", exact: true }).click();
    await problemLine(main).waitFor();
    const held = core.hold("lock");
    await main.getByRole("button", { name: "Lock", exact: true }).click();
    await held.reached;
    expect(await problemLine(main).count()).toBe(0);
    held.answer(lockedStatus());
  });
});

describe('"open-item" from the quick window', () => {
  it("shows and focuses the main window and switches to the Passwords tab", async () => {
    const { main, quick, shell } = await screens({ quick: true });
    await sections(main).getByRole("button", { name: "Codes" }).click();
    expect(await currentTab(main)).toBe("Codes");

    await quick!.evaluate(() =>
      (globalThis as unknown as { __corvanith: { call(m: object): Promise<unknown> } }).__corvanith.call({
        op: "emit",
        event: "open-item",
        payload: JSON.stringify({ id: "item-7" }),
        target: "main",
      }),
    );
    await main.waitForFunction(() => document.querySelector('[aria-current="true"]')?.textContent === "Passwords");
    expect(shell.windowActions("main")).toEqual(["show", "set-focus"]);
    expect(shell.deliveries.filter((sent) => sent.event === "open-item")).toEqual([{ to: "main", event: "open-item", payload: { id: "item-7" } }]);
  });

  it("while locked only switches the view; once unlocked the Passwords tab is shown", async () => {
    const { main, core, shell } = await screens({ status: lockedStatus(), quick: true });
    await screenShown(main, "Unlock").waitFor();
    expect(await shell.send("main", "open-item", { id: "item-7" })).toBe(1);
    await until(() => shell.windowActions("main").length === 2);
    expect(shell.windowActions("main")).toEqual(["show", "set-focus"]);
    expect(await screenShown(main, "Unlock").count()).toBe(1);
    expect(await sections(main).count()).toBe(0);

    core.status = unlockedStatus();
    await open!.lockChanged();
    await sections(main).waitFor();
    expect(await currentTab(main)).toBe("Passwords");
  });

  it("ignores a request without an item id", async () => {
    const { main, shell } = await screens();
    await sections(main).getByRole("button", { name: "Vault" }).click();
    await shell.send("main", "open-item", { id: 7 });
    await shell.send("main", "open-item", null);
    expect(shell.windowActions("main")).toEqual([]);
    expect(await currentTab(main)).toBe("Vault");
  });

  it("ignores a window operation that fails", async () => {
    const { main, shell } = await screens();
    await sections(main).getByRole("button", { name: "Vault" }).click();
    shell.failWindow("show");
    await shell.send("main", "open-item", { id: "item-1" });
    await main.waitForFunction(() => document.querySelector('[aria-current="true"]')?.textContent === "Passwords");
    expect(shell.windowActions("main")).toEqual(["show", "set-focus"]);
  });
});
