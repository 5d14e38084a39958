// Opening the Vault tab over a scripted vault account, and the places the Vault tab tests look at.
import type { Page } from "playwright-core";
import type { Screens } from "./screens";
import type { ScreensForTests } from "./use-screens";
import { type VaultAccount, sampleVaults, scriptVault } from "./vault-account";

export interface VaultTabOptions {
  theme?: "light" | "dark";
  account?: VaultAccount;
  /** Run before the tab is chosen (e.g. to route picture requests). */
  before?: (s: Screens) => Promise<void>;
}

export type VaultScreens = Screens & { account: VaultAccount };

export async function openVaultTab(harness: ScreensForTests, options: VaultTabOptions = {}): Promise<VaultScreens> {
  const account = options.account ?? sampleVaults();
  const s = await harness.open({ theme: options.theme, viewport: { width: 1180, height: 820 }, script: (core) => scriptVault(core, account) });
  await options.before?.(s);
  await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Vault" }).click();
  await s.main.getByRole("heading", { name: "Vaults" }).waitFor();
  return Object.assign(s, { account });
}

export const vaultTiles = (page: Page) => page.locator(".vaulttiles > li > button");
export const detailColumn = (page: Page) => page.getByRole("region", { name: "Details" });
export const itemsSection = (page: Page) => page.getByRole("region", { name: "Items" });
export const folderTile = (page: Page, name: string) => page.locator(".foldericons button").filter({ hasText: name });

export async function enterVault(page: Page, name: string): Promise<void> {
  await vaultTiles(page).filter({ hasText: name }).click();
  await page.getByRole("button", { name: "All vaults" }).waitFor();
}

/** Opens folder tiles one level after the other. */
export async function openFolder(page: Page, ...names: string[]): Promise<void> {
  for (const name of names) {
    await folderTile(page, name).click();
    await page.locator(".crumbs [aria-current='page']", { hasText: name }).waitFor();
  }
}

/** From the tiles: into the Family vault, down the folders, and the record opened in the detail column. */
export async function openRecord(page: Page, folders: string[], title: string): Promise<void> {
  await enterVault(page, "Family");
  await openFolder(page, ...folders);
  await itemsSection(page).locator(".items.cards button", { hasText: title }).click();
  await detailColumn(page).getByRole("heading", { name: title }).waitFor();
}
