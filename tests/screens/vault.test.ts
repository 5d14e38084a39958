// The Vault tab over the stand-in core: the vault tiles, inside a vault, the vault menu and the
// new-folder form, then the record view and the record form.
import { describe, expect, it } from "vitest";
import {
  type VaultTabOptions,
  detailColumn as detail,
  enterVault,
  folderTile,
  itemsSection as items,
  openFolder,
  openVaultTab as openTab,
  vaultTiles as tiles,
} from "./harness/open-vault";
import type { Screens } from "./harness/screens";
import { useScreens } from "./harness/use-screens";
import { type VaultAccount, unit, vault } from "./harness/vault-account";

const harness = useScreens();
const openVaultTab = (options: VaultTabOptions = {}) => openTab(harness, options);

describe("the vault tiles", () => {
  it("says there are no other vaults only when the tree holds nothing but the Codes vault", async () => {
    const cases: [string, VaultAccount["vaults"], boolean][] = [
      ["only Codes", [vault("codes", "Codes")], true],
      ["nothing", [], true],
      ["Codes and Family", [vault("codes", "Codes"), vault("family", "Family")], false],
    ];
    for (const [, vaults, empty] of cases) {
      const s = await openVaultTab({ account: { vaults, units: [unit("passwords", "Passwords"), unit("codes", "Codes")], folders: [], records: [] } });
      const text = s.main.getByText("You have no other vaults yet. Passwords are on the Passwords tab.");
      if (empty) {
        await text.waitFor();
        expect(await tiles(s.main).count()).toBe(0);
      } else {
        await tiles(s.main).first().waitFor();
        expect(await text.count()).toBe(0);
        expect(await tiles(s.main).locator("span:not(.vaultart)").allTextContents()).toEqual(["Family"]);
      }
      await s.close();
    }
  });

  it("shows every vault but Codes with its picture, locked ones with a badge", async () => {
    for (const theme of ["light", "dark"] as const) {
      const s = await openVaultTab({ theme });
      await tiles(s.main).first().waitFor();
      expect(await tiles(s.main).allInnerTexts()).toEqual(["Family", "👥\nOld archive\n🔒", "👥\nShared with me", "Work\n🔒"]);
      expect(await s.main.getByRole("button", { name: "Open Work" }).count()).toBe(1);
      expect(await s.main.getByRole("button", { name: "Open Old archive" }).count()).toBe(1);
      const family = tiles(s.main).filter({ hasText: "Family" });
      expect(await family.locator("img.vaultart").getAttribute("src")).toBe("./vault-art/vault-13-family-house-safe.webp");
      expect(await family.locator("img.vaultart").getAttribute("alt")).toBe("");
      await s.main.waitForFunction(() => [...document.querySelectorAll<HTMLImageElement>("img.vaultart")].every((img) => img.complete && img.naturalWidth > 0));
      await s.screenshot(`vault-tiles-${theme}`);
      await s.close();
    }
  });

  it("gives a vault without a unit row the grey 👥 placeholder and opens it even when the tree says closed", async () => {
    const s = await openVaultTab();
    const old = s.main.getByRole("button", { name: "Open Old archive" });
    const placeholder = old.locator(".vaultart.ph");
    expect(await placeholder.textContent()).toBe("👥");
    expect(await placeholder.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(102, 102, 119)");
    await old.click();
    await s.main.getByRole("button", { name: "All vaults" }).waitFor();
    expect(await s.main.locator(".crumbs [aria-current='page']").textContent()).toBe("Old archive");
    expect(s.core.callsOf("openUnit")).toEqual([]);
    // No unit row: no vault menu either.
    expect(await s.main.getByRole("button", { name: "Old archive menu" }).count()).toBe(0);
  });

  it("shows a picture that fails to load as the placeholder in its colour with 🔒", async () => {
    const s = await openVaultTab({
      before: async (open) => {
        await open.main.route("**/vault-art/vault-13-family-house-safe.webp", (route) => route.abort());
      },
    });
    const placeholder = tiles(s.main).filter({ hasText: "Family" }).locator(".vaultart.ph");
    await placeholder.waitFor();
    expect(await placeholder.textContent()).toBe("🔒");
    // vault-13 is the 13th picture: colour 13 - 8 = 5 of the eight, ruby red.
    expect(await placeholder.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(178, 34, 52)");
    expect(await tiles(s.main).filter({ hasText: "Family" }).locator("img").count()).toBe(0);
  });

  it("opens a locked vault with the opener, then loads again and shows it", async () => {
    const s = await openVaultTab();
    s.core.answer("openUnit", (args: Record<string, unknown>) => {
      const row = s.account.units.find((u) => u.id === args.unitId)!;
      row.closed = false;
      s.account.vaults.find((v) => v.id === args.unitId)!.closed = false;
      return s.account.units;
    });
    const treeLoads = s.core.callsOf("vaultTree").length;
    await s.main.getByRole("button", { name: "Open Work" }).click();
    const form = s.main.getByRole("form", { name: "Open Work" });
    await form.getByLabel("Master password").fill("master-pw");
    await form.getByRole("button", { name: "Open" }).click();
    await s.main.locator(".crumbs [aria-current='page']", { hasText: "Work" }).waitFor();
    expect(s.core.callsOf("openUnit")[0]?.args).toEqual({ unitId: "work", password: "master-pw" });
    expect(s.core.callsOf("vaultTree").length).toBeGreaterThan(treeLoads);
    expect(await folderTile(s.main, "Projects").count()).toBe(1);
  });

  it("leaves the tab as it was when loading fails", async () => {
    const s = await openVaultTab();
    await tiles(s.main).first().waitFor();
    s.core.fail("vaultTree", 500, "error");
    await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Passwords" }).click();
    await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Vault" }).click();
    await s.main.locator(".problem").waitFor();
    await expect.poll(() => s.core.callsOf("vaultTree").length).toBeGreaterThanOrEqual(4);
    expect(await s.main.getByText("Loading…").count()).toBe(1);
    expect(await s.main.locator(".problem").count()).toBe(1);
  });
});

describe("inside a vault", () => {
  it.each(["light", "dark"] as const)("lists folder tiles with nested counts, and records once a list is open or a search typed (%s)", async (theme) => {
    {
      const s = await openVaultTab({ theme });
      await enterVault(s.main, "Family");
      expect(await s.main.locator(".foldericons button").allInnerTexts()).toEqual(["Home\n6", "Scans\n0", "Wills\n1"]);
      expect(await items(s.main).getByText("Pick a list above.").count()).toBe(1);
      expect(await items(s.main).locator("h2").textContent()).toBe("Family 0");
      expect(await items(s.main).getByRole("button", { name: "New item" }).count()).toBe(0);

      await items(s.main).getByRole("searchbox", { name: "Search" }).fill("  SAVINGS ");
      await items(s.main).locator(".items.cards button").first().waitFor();
      expect(await items(s.main).locator(".items.cards button").allInnerTexts()).toEqual(["Savings account\nBank account"]);
      expect(await s.main.content()).not.toContain("ACCT-SECRET");
      await items(s.main).getByRole("searchbox", { name: "Search" }).fill("zzz");
      await items(s.main).getByText("Nothing matches.").waitFor();
      await items(s.main).getByRole("searchbox", { name: "Search" }).fill("");

      await openFolder(s.main, "Home");
      expect(await s.main.locator(".crumbs li").allInnerTexts()).toEqual(["All vaults", "Family", "Home"]);
      expect(await s.main.locator(".foldericons button").allInnerTexts()).toEqual(["Money\n3"]);
      // Only Home's own records, not those of Money below it.
      expect(await items(s.main).locator(".items.cards strong").allTextContents()).toEqual(["Boiler manual", "Cold wallet", "From the future"]);
      expect(await items(s.main).locator("h2").textContent()).toBe("Home 3");
      await openFolder(s.main, "Money");
      await items(s.main).locator(".items.cards button", { hasText: "Savings account" }).click();
      await detail(s.main).getByRole("heading", { name: "Savings account" }).waitFor();
      await s.main.waitForFunction(() => document.querySelectorAll(".att-pic img").length === 1);
      expect(await items(s.main).locator(".items.cards button.on").innerText()).toContain("Savings account");
      await s.screenshot(`vault-inside-${theme}`);

      // The trail leads back up and clears the detail column.
      await s.main.locator(".crumbs").getByRole("button", { name: "Home" }).click();
      await detail(s.main).getByText("Pick an item to see or change it.").waitFor();
      await s.main.getByRole("button", { name: "All vaults" }).click();
      await s.main.getByRole("heading", { name: "Vaults" }).waitFor();
      await s.close();
    }
  });

  it("shows the documents view for a file folder and makes a new list inside it", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    await openFolder(s.main, "Scans");
    await detail(s.main).getByText("Files in this folder are listed in the middle.").waitFor();
    expect(await items(s.main).count()).toBe(0);

    await s.main.getByRole("button", { name: "New list" }).click();
    const form = s.main.getByRole("form", { name: "New list" });
    expect(await form.getByText("Inside Scans").count()).toBe(1);
    const create = form.getByRole("button", { name: "Create" });
    expect(await create.isDisabled()).toBe(true);
    await form.getByLabel("List name").fill("   ");
    expect(await create.isDisabled()).toBe(true);
    await form.getByLabel("List name").fill(" Receipts ");
    // The actions hide while the form is open.
    expect(await s.main.getByRole("button", { name: "New file folder" }).count()).toBe(0);
    await create.click();
    await s.main.locator(".crumbs [aria-current='page']", { hasText: "Receipts" }).waitFor();
    expect(s.core.callsOf("vaultFolderCreate")[0]?.args).toEqual({ name: " Receipts ", kind: "list", parentId: "scans" });
    expect(await s.main.locator(".crumbs li").allInnerTexts()).toEqual(["All vaults", "Family", "Scans", "Receipts"]);
    expect(await s.main.getByRole("form", { name: "New list" }).count()).toBe(0);
  });

  it("makes a file folder at the vault's top", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    await s.main.getByRole("button", { name: "New file folder" }).click();
    const form = s.main.getByRole("form", { name: "New file folder" });
    expect(await form.getByText("In Family").count()).toBe(1);
    await form.getByLabel("Folder name").fill("Photos");
    await form.getByLabel("Folder name").press("Enter");
    await s.main.locator(".crumbs [aria-current='page']", { hasText: "Photos" }).waitFor();
    expect(s.core.callsOf("vaultFolderCreate")[0]?.args).toEqual({ name: "Photos", kind: "folder", vaultId: "family" });
    await detail(s.main).getByText("Files in this folder are listed in the middle.").waitFor();
  });

  it("keeps the form and the tab when creating a folder fails", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    s.core.failOnce("vaultFolderCreate", 403, "read_only");
    await s.main.getByRole("button", { name: "New list" }).click();
    await s.main.getByLabel("List name").fill("Nope");
    await s.main.getByRole("button", { name: "Create" }).click();
    await s.main.locator(".problem").waitFor();
    expect(await s.main.getByLabel("List name").inputValue()).toBe("Nope");
    expect(await s.main.locator(".crumbs [aria-current='page']").textContent()).toBe("Family");
  });

  it("hides New item in a list the user cannot change", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    await openFolder(s.main, "Wills");
    await items(s.main).locator(".items.cards button").first().waitFor();
    expect(await items(s.main).locator(".items.cards button").allInnerTexts()).toEqual(["Grandma's passport\nIdentity document · Grandma"]);
    expect(await items(s.main).getByRole("button", { name: "New item" }).count()).toBe(0);
  });
});

describe("the vault menu", () => {
  async function openMenu(s: Screens): Promise<void> {
    await enterVault(s.main, "Family");
    await s.main.getByRole("button", { name: "Family menu" }).click();
    await s.main.getByRole("menu", { name: "Family menu" }).waitFor();
  }

  it("locks the vault and returns to the tiles", async () => {
    const s = await openVaultTab();
    await openMenu(s);
    await s.main.getByRole("menuitem", { name: "Lock this vault" }).click();
    await s.main.getByRole("heading", { name: "Vaults" }).waitFor();
    expect(s.core.callsOf("closeUnit")[0]?.args).toEqual({ unitId: "family" });
    await s.main.getByRole("button", { name: "Open Family" }).waitFor();
  });

  it("changes the picture, marking the current one pressed", async () => {
    const s = await openVaultTab();
    await openMenu(s);
    await s.main.getByRole("menuitem", { name: "Change picture" }).click();
    const group = s.main.getByRole("group", { name: "Pick a picture" });
    expect(await group.getByRole("button", { pressed: true }).getAttribute("aria-label")).toBe("family house safe");
    expect(await group.locator(".vaulttiles button").count()).toBe(14);
    await s.screenshot("vault-picture-light");
    await group.getByRole("button", { name: "money coin safe" }).click();
    await group.waitFor({ state: "detached" });
    expect(s.core.callsOf("vaultArt")[0]?.args).toEqual({ unitId: "family", key: "vault-11-money-coin-safe" });

    await s.main.getByRole("button", { name: "Family menu" }).click();
    await s.main.getByRole("menuitem", { name: "Change picture" }).click();
    expect(await group.getByRole("button", { pressed: true }).getAttribute("aria-label")).toBe("money coin safe");
    await group.getByRole("button", { name: "Use the default picture" }).click();
    await group.waitFor({ state: "detached" });
    expect(s.core.callsOf("vaultArt")[1]?.args).toEqual({ unitId: "family", key: "" });
  });

  it("shows the lock settings until Done", async () => {
    const s = await openVaultTab();
    await openMenu(s);
    await s.main.getByRole("menuitem", { name: "Lock settings" }).click();
    await s.main.getByRole("button", { name: "Done" }).waitFor();
    await expect.poll(() => s.core.callsOf("lockPrefs").length).toBeGreaterThan(0);
    await s.main.getByRole("button", { name: "Done" }).click();
    expect(await s.main.getByRole("button", { name: "Done" }).count()).toBe(0);
  });

  it("returns to the tiles when the vault shown is locked from the locks menu", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    await s.main.getByRole("button", { name: "Vaults: Family ▾" }).click();
    await s.main.getByRole("menu", { name: "Vaults" }).getByRole("button", { name: "Lock Family" }).click();
    await s.main.getByRole("button", { name: "Open Family" }).waitFor();
    expect(s.core.callsOf("closeUnit")[0]?.args).toEqual({ unitId: "family" });
  });

  it("lists the other vaults in the locks menu without Passwords and Codes, and opens a picked one", async () => {
    const s = await openVaultTab();
    await enterVault(s.main, "Family");
    await s.main.getByRole("button", { name: "Vaults: Family ▾" }).click();
    const menu = s.main.getByRole("menu", { name: "Vaults" });
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual(["Family", "Shared with me", "🔒 Work"]);
    await menu.getByRole("menuitem", { name: "Shared with me" }).click();
    await s.main.locator(".crumbs [aria-current='page']", { hasText: "Shared with me" }).waitFor();
  });
});
