// Where the tab is: the trail of crumbs, the tiles shown, and the rows that match.
import type { Crumb, FolderTile } from "../../browse";
import type { BrowseFolder, ItemRow } from "../types";
import type { BrowseIndex } from "./kept-data";

/** "home", "all", or the id of the current list. */
export type Place = string;
export const HOME = "home";
export const ALL = "all";

export function currentList(index: BrowseIndex, place: Place): BrowseFolder | null {
  return place === HOME || place === ALL ? null : (index.byId.get(place) ?? null);
}

export function trailOf(index: BrowseIndex, place: Place): Crumb[] {
  const trail: Crumb[] = [{ id: HOME, label: "Passwords" }];
  if (place === ALL) return [...trail, { id: ALL, label: "All" }];
  const chain: Crumb[] = [];
  const seen = new Set<string>();
  let list = currentList(index, place);
  while (list && list.id !== index.top?.id && !seen.has(list.id)) {
    seen.add(list.id);
    chain.unshift({ id: list.id, label: list.name });
    list = list.parentId ? (index.byId.get(list.parentId) ?? null) : null;
  }
  return [...trail, ...chain];
}

/** The "All" tile's id and label; its count is every kept item. */
export const ALL_TILE: FolderTile = { id: ALL, name: "All" };

export function tilesOf(index: BrowseIndex, place: Place): FolderTile[] {
  const list = currentList(index, place);
  const lists = list ? index.childrenOf(list.id) : index.top ? index.childrenOf(index.top.id) : index.roots;
  const tiles = lists.map((folder) => ({ id: folder.id, name: folder.name }));
  return place === HOME ? [ALL_TILE, ...tiles] : tiles;
}

export function searchKeyOf(query: string): string {
  return query.trim().toLowerCase();
}

export function resultsOf(index: BrowseIndex, place: Place, key: string): ItemRow[] {
  if (place === HOME && key === "") return [];
  const list = currentList(index, place);
  const inside = list ? index.descendants(list.id) : null;
  const items = index.data.items;
  const found: ItemRow[] = [];
  for (let i = 0; i < items.length; i++) {
    const item = items[i]!;
    if (inside && !inside.has(item.folderId)) continue;
    if (key !== "" && !index.searchText[i]!.includes(key)) continue;
    found.push(item);
  }
  return found;
}

/** The heading over the results: the list's path, "All passwords", or "Found" at home. */
export function resultsHeading(index: BrowseIndex, place: Place): string {
  if (place === ALL) return "All passwords";
  return currentList(index, place)?.path ?? "Found";
}
