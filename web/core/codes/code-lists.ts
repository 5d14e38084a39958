// The lists the Codes tab shows, and the lists an import may go into.
import type { OpenFolder, VaultClient } from "../../vault";
import { defaultLists, isReadableList, UNNAMED_FOLDER } from "../passwords/lists";
import type { UnlockedContext } from "../unlocked-context";
import { CODES_NAME, codesHome } from "./codes-home";

export interface CodeList {
  id: string;
  name: string;
  parentId: string | null;
  vaultId: string | null;
  canEdit: boolean;
}

export interface CodeChoice {
  id: string;
  name: string;
  isDefault: boolean;
}

export function codesVaultIds(client: Pick<VaultClient, "vaults">): Set<string> {
  return new Set(client.vaults.filter((vault) => vault.name === CODES_NAME).map((vault) => vault.id));
}


/** Ids of the folders that hold a readable item in themselves or in a folder below them. */
export function foldersHoldingReadable(client: Pick<VaultClient, "folders" | "items">): Set<string> {
  const parents = new Map(client.folders.map((folder) => [folder.id, folder.parentId]));
  const holding = new Set<string>();
  for (const item of client.items()) {
    if (item.error !== undefined) continue;
    let id: string | null | undefined = item.folderId;
    while (typeof id === "string" && !holding.has(id)) {
      holding.add(id);
      id = parents.get(id);
    }
  }
  return holding;
}

export function codeLists(context: Pick<UnlockedContext, "client">): CodeList[] {
  const { client } = context;
  const codesVaults = codesVaultIds(client);
  const home = codesHome(client);
  const holding = home ? foldersHoldingReadable(client) : new Set<string>();
  return client.folders
    .filter((folder) => isReadableList(folder) && folder.vaultId !== null && codesVaults.has(folder.vaultId))
    .filter((folder) => !home || folder.vaultId === home.vaultId || holding.has(folder.id))
    .map((folder) => ({
      id: folder.id,
      name: folder.name === "" ? UNNAMED_FOLDER : folder.name,
      parentId: folder.parentId,
      vaultId: folder.vaultId,
      canEdit: folder.access === "write",
    }));
}

export function codeListChoices(context: Pick<UnlockedContext, "client">): CodeChoice[] {
  const entries = defaultLists(context);
  const codesVaults = codesVaultIds(context.client);
  const inCodes = entries.filter((entry) => entry.vaultId !== null && codesVaults.has(entry.vaultId));
  if (inCodes.length > 0) return inCodes.map((entry) => ({ id: entry.id, name: entry.name, isDefault: entry.isCodes }));
  return entries.map((entry) => ({ id: entry.id, name: entry.name, isDefault: entry.isDefault }));
}
