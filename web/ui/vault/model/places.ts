// Where the user is inside a vault: the folder tiles of a level, the trail down to a folder, the
// record counts of the tiles and the records the middle lists. All loop-safe: parent links come
// from other devices and are not trusted to form a tree.
import type { Crumb } from "../../browse";
import type { TreeFolder, TreeItem, VaultTree } from "./types";

/** A trail stops after this many folders, so a parent loop cannot grow it without end. */
export const TRAIL_DEPTH = 32;

/** The crumb that leads back to the vault's top. */
export const VAULT_TOP = "";

export function foldersOf(tree: VaultTree, vaultId: string): TreeFolder[] {
  return tree.folders.filter((folder) => folder.vaultId === vaultId);
}

/** The tiles of a level: the folder's children, or at the top those without a parent in the vault. */
export function tilesAt(folders: readonly TreeFolder[], folderId: string | null): TreeFolder[] {
  if (folderId !== null) return folders.filter((folder) => folder.parentId === folderId && folder.id !== folderId);
  const inVault = new Set(folders.map((folder) => folder.id));
  return folders.filter((folder) => folder.parentId === null || !inVault.has(folder.parentId));
}

/** The folder and its ancestors within the vault, top first, at most TRAIL_DEPTH long. */
export function ancestryOf(folders: readonly TreeFolder[], folderId: string): TreeFolder[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const chain: TreeFolder[] = [];
  const seen = new Set<string>();
  let current = byId.get(folderId);
  while (current && !seen.has(current.id) && chain.length < TRAIL_DEPTH) {
    seen.add(current.id);
    chain.unshift(current);
    current = current.parentId === null ? undefined : byId.get(current.parentId);
  }
  return chain;
}

/** The vault's crumb (id VAULT_TOP), then the folder's ancestors down to the folder. */
export function trailTo(vaultName: string, folders: readonly TreeFolder[], folderId: string | null): Crumb[] {
  const top: Crumb = { id: VAULT_TOP, label: vaultName };
  if (folderId === null) return [top];
  return [top, ...ancestryOf(folders, folderId).map((folder) => ({ id: folder.id, label: folder.name }))];
}

/** Records per folder: each folder's own and those of every folder below it within the vault. */
export function recordCounts(folders: readonly TreeFolder[], items: readonly TreeItem[]): Map<string, number> {
  const own = new Map<string, number>();
  for (const item of items) own.set(item.folderId, (own.get(item.folderId) ?? 0) + 1);
  const counts = new Map<string, number>();
  for (const folder of folders) {
    const mine = own.get(folder.id) ?? 0;
    if (mine === 0) continue;
    // Each ancestor once, even when the parent links loop.
    for (const above of ancestryOf(folders, folder.id)) counts.set(above.id, (counts.get(above.id) ?? 0) + mine);
  }
  return counts;
}

export function searchKeyOf(search: string): string {
  return search.trim().toLowerCase();
}

function matches(item: TreeItem, key: string): boolean {
  return [item.title, item.sub, item.type].join("\n").toLowerCase().includes(key);
}

/**
 * The records the middle lists: a folder's own records (not those below it), filtered by the
 * search; at the vault's top nothing until a search is typed, then matches from all its folders.
 */
export function recordsShown(folders: readonly TreeFolder[], items: readonly TreeItem[], folderId: string | null, search: string): TreeItem[] {
  const key = searchKeyOf(search);
  if (folderId !== null) return items.filter((item) => item.folderId === folderId && (key === "" || matches(item, key)));
  if (key === "") return [];
  const inVault = new Set(folders.map((folder) => folder.id));
  return items.filter((item) => inVault.has(item.folderId) && matches(item, key));
}

/** What the middle says when it lists no record. */
export function noRecordsText(folderId: string | null, search: string): string {
  if (searchKeyOf(search) !== "") return "Nothing matches.";
  return folderId !== null ? "Nothing here yet." : "Pick a list above.";
}

/** Vaults the tiles page shows: all but those named "Codes" (the Codes tab has them). */
export function tileVaults(tree: VaultTree): VaultTree["vaults"] {
  return tree.vaults.filter((vault) => vault.name !== "Codes");
}
