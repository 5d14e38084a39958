// The codes home: the top list "Codes" of a vault named "Codes". With several, the one whose vault id
// sorts first, so every device picks the same one.
import type { OpenFolder, VaultClient } from "../../vault";

export const CODES_NAME = "Codes";

const collator = new Intl.Collator();

export function isCodesVault(client: Pick<VaultClient, "vaults">, vaultId: string | null): boolean {
  if (vaultId === null) return false;
  return client.vaults.some((vault) => vault.id === vaultId && vault.name === CODES_NAME);
}

export function codesHome(client: Pick<VaultClient, "vaults" | "folders">): OpenFolder | null {
  const codesVaults = new Set(client.vaults.filter((vault) => vault.name === CODES_NAME).map((vault) => vault.id));
  let home: OpenFolder | null = null;
  for (const folder of client.folders) {
    if (folder.parentId !== null || folder.name !== CODES_NAME || folder.error !== undefined) continue;
    if (folder.vaultId === null || !codesVaults.has(folder.vaultId)) continue;
    if (home === null || collator.compare(folder.vaultId, home.vaultId ?? "") < 0) home = folder;
  }
  return home;
}
