// The vaults menu and its unit opener, alone on a fixture page over a page-side scripted core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { VaultLocksScene } from "./pages/vault-locks";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const row = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  closed: false,
  locked: false,
  art: "harbor",
  lockMinutes: 15,
  openOnUnlock: true,
  ...extra,
});
const personal = row("personal", "Personal");
const team = row("team", "Team", { closed: true });
const safe = row("safe", "Safe", { closed: true, locked: true });

async function showMenu(scene: VaultLocksScene): Promise<Page> {
  const fixture = await harness.fixture("vault-locks");
  await fixture.evaluate((s) => (globalThis as unknown as { __show(scene: unknown): void }).__show(s), scene);
  return fixture;
}
const calls = (page: Page) => page.evaluate(() => (globalThis as unknown as { __calls: unknown[][] }).__calls);

async function openMenu(page: Page): Promise<void> {
  await page.getByRole("button", { name: /^Vaults/ }).click();
  await page.getByRole("menu", { name: "Vaults" }).waitFor();
}

describe("the vaults menu", () => {
  it("marks closed vaults, opens one with the master password and hands it on as open", async () => {
    const page = await showMenu({
      current: "Personal",
      answers: { units: [{ value: [personal, team, row("shared", "")] }], openUnit: [{ value: [personal, { ...team, closed: false }] }] },
    });
    const menuButton = page.getByRole("button", { name: "Vaults: Personal ▾" });
    await menuButton.waitFor();
    expect(await menuButton.getAttribute("aria-expanded")).toBe("false");
    await openMenu(page);
    expect(await page.getByRole("menuitem").evaluateAll((items) => items.map((item) => item.getAttribute("aria-label")))).toEqual([
      "Personal",
      "Open Team",
      "Shared with me",
    ]);
    expect(await page.getByRole("menuitem", { name: "Open Team" }).textContent()).toBe("🔒 Team");
    await page.getByRole("menuitem", { name: "Open Team" }).click();
    expect(await page.getByRole("menu").count()).toBe(0);
    const field = page.getByLabel("Master password");
    expect(await field.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await page.getByRole("form", { name: "Open Team" }).getByText("is locked.").textContent()).toBe("Team is locked.");
    await field.fill("master pw");
    await page.getByRole("button", { name: "Open", exact: true }).click();
    await page.getByRole("form").waitFor({ state: "detached" });
    const log = await calls(page);
    expect(log).toContainEqual(["core", "openUnit", { unitId: "team", password: "master pw" }]);
    expect(log.slice(-2)).toEqual([["changed"], ["pick", "team", false]]);
  });

  it.each([
    ["a vault password", safe, "Vault password", "bad_vault_password", "That is not your vault password", false],
    ["the master password", team, "Master password", "bad_password", "That is not your master password", true],
  ])("a wrong %s is said inside the opener and the field emptied", async (_name, unit, label, code, sentence, readsAgain) => {
    const page = await showMenu({
      answers: { units: [{ value: [personal, unit] }], openUnit: [{ fail: [401, code] }] },
    });
    await openMenu(page);
    await page.getByRole("menuitem", { name: `Open ${unit.name}` }).click();
    await page.getByLabel(label).fill("wrong");
    await page.getByRole("button", { name: "Open", exact: true }).click();
    const opener = page.getByRole("form", { name: `Open ${unit.name}` });
    await opener.getByRole("alert").getByText(sentence).waitFor();
    expect(await page.locator(".problem.frame").count()).toBe(0);
    expect(await page.getByLabel(label).inputValue()).toBe("");
    const log = await calls(page);
    const secret = unit.locked ? { vaultPassword: "wrong" } : { password: "wrong" };
    expect(log).toContainEqual(["core", "openUnit", { unitId: unit.id, ...secret }]);
    expect(log.filter((entry) => entry[1] === "units")).toHaveLength(readsAgain ? 2 : 1);
    await page.screenshot({ path: `tests/artifacts/screens/vault-opener-${code}-light.png` });
  });

  it("another failure goes to the frame's problem line; Lock closes a vault and takes the answer's rows", async () => {
    const page = await showMenu({
      answers: {
        units: [{ value: [personal, team] }],
        openUnit: [{ fail: [0, "offline"] }],
        closeUnit: [{ value: [{ ...personal, closed: true }, team] }],
      },
    });
    await openMenu(page);
    await page.getByRole("menuitem", { name: "Open Team" }).click();
    await page.getByLabel("Master password").fill("pw");
    await page.getByRole("button", { name: "Open", exact: true }).click();
    await page.locator(".problem.frame").waitFor();
    expect(await page.getByRole("form", { name: "Open Team" }).getByRole("alert").count()).toBe(0);

    await openMenu(page);
    await page.getByRole("button", { name: "Lock Personal" }).click();
    await openMenu(page);
    await page.getByRole("menuitem", { name: "Open Personal" }).waitFor();
    expect(await calls(page)).toContainEqual(["core", "closeUnit", { unitId: "personal" }]);
  });

  it.each<[string, VaultLocksScene["answers"], boolean, number]>([
    ["one open unit without a pick", { units: [{ value: [personal] }] }, false, 0],
    ["a failed load", { units: [{ fail: [423, "locked"] }] }, true, 0],
    ["one unit with a pick", { units: [{ value: [personal] }] }, true, 1],
    ["one locked unit without a pick", { units: [{ value: [safe] }] }, false, 1],
  ])("with %s", async (_name, answers, withPick, shown) => {
    const page = await showMenu({ answers, withPick });
    await page.waitForFunction(() => (globalThis as unknown as { __calls: unknown[] }).__calls.length > 0);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(await page.getByRole("button", { name: /^Vaults/ }).count()).toBe(shown);
  });
});
