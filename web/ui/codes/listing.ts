// What the Codes tab lists and offers for a place: rows, folder tiles, counts and paths.
import type { CodeList, CodeRow } from "../../core";

/** Home (the favourites), every code, or one folder's id. */
export type Place = "home" | "all" | { folder: string };

export const PATH_DEPTH = 32;

/** The place actually shown: a folder that no longer exists falls back to home. */
export function placeShown(place: Place, folders: readonly CodeList[]): Place {
  if (typeof place === "object") return folders.some((folder) => folder.id === place.folder) ? place : "home";
  return place;
}

/** What listing looks at in a row. */
export type ListedRow = Pick<CodeRow, "name" | "account" | "folderId" | "favourite">;

export function searchMatches(row: ListedRow, needle: string): boolean {
  return `${row.name} ${row.account}`.toLowerCase().includes(needle);
}

/** The rows listed for a place and a search (a search looks across every row). */
export function listedRows<T extends ListedRow>(rows: readonly T[], place: Place, search: string): T[] {
  const needle = search.trim().toLowerCase();
  if (needle !== "") return rows.filter((row) => searchMatches(row, needle));
  if (place === "all") return [...rows];
  if (typeof place === "object") return rows.filter((row) => row.folderId === place.folder);
  return rows.filter((row) => row.favourite);
}

/** The text shown when nothing is listed, or null while rows are listed or not yet read. */
export function emptyText(
  rows: readonly unknown[] | undefined,
  listed: number,
  place: Place,
  search: string,
): { hint: boolean; text: string } | null {
  if (rows === undefined || listed > 0) return null;
  const searching = search.trim() !== "";
  if (place === "home" && !searching) {
    return { hint: true, text: "Search above, or open All or a folder. Star a code to keep it here." };
  }
  if (searching) return { hint: false, text: "No codes match." };
  if (rows.length > 0) return { hint: false, text: "No codes in this folder yet." };
  return { hint: false, text: "No codes yet. Add accounts to see their codes here." };
}

const byName = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

/** Folders sorted by name, digit runs by number. */
export function sortFolders(folders: readonly CodeList[]): CodeList[] {
  return [...folders].sort((a, b) => byName.compare(a.name, b.name));
}

/** The folder tiles of a place: home shows the top folders, a folder its children, "all" none. */
export function tilesOf(folders: readonly CodeList[], place: Place): CodeList[] {
  if (place === "all") return [];
  const known = new Set(folders.map((folder) => folder.id));
  const parent = typeof place === "object" ? place.folder : null;
  return sortFolders(
    folders.filter((folder) =>
      parent === null ? folder.parentId === null || !known.has(folder.parentId) : folder.parentId === parent,
    ),
  );
}

/** A folder and its ancestors, top first, at most PATH_DEPTH long (a parent loop stops there). */
export function ancestry(folders: readonly CodeList[], id: string): CodeList[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const chain: CodeList[] = [];
  let current = byId.get(id);
  while (current && chain.length < PATH_DEPTH) {
    chain.unshift(current);
    current = current.parentId === null ? undefined : byId.get(current.parentId);
  }
  return chain;
}

export function folderPath(folders: readonly CodeList[], id: string): string {
  return ancestry(folders, id)
    .map((folder) => folder.name)
    .join(" › ");
}

/** Codes per folder, counting the folder's own rows and those of every folder below it. */
export function countsBelow(rows: readonly Pick<CodeRow, "folderId">[], folders: readonly CodeList[]): Map<string, number> {
  const own = new Map<string, number>();
  for (const row of rows) own.set(row.folderId, (own.get(row.folderId) ?? 0) + 1);
  const counts = new Map<string, number>();
  for (const folder of folders) {
    for (const above of ancestry(folders, folder.id)) {
      counts.set(above.id, (counts.get(above.id) ?? 0) + (own.get(folder.id) ?? 0));
    }
  }
  return counts;
}

/** The ids a drag carried: a JSON list of texts; anything else counts as none. */
export function draggedIds(data: string): string[] {
  try {
    const parsed: unknown = JSON.parse(data);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

export const DRAG_TYPE = "text/corvanith-items";

export function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}
