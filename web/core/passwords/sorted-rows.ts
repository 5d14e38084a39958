// The rows of every readable item, sorted by title, kept while the vault client hands out the same
// items and folders: browsing and typing in the search field then cost a filter, not a sort.
import type { OpenFolder, VaultClient, VaultItem } from "../../vault";
import { byTitle, folderPaths, itemRow, type ItemRow } from "./rows";

export interface SortedRows {
  /** Readable items' rows, by title. */
  rows: ItemRow[];
  /** The rows of these items (from the same listing), in the order of `rows`. */
  rowsOf(items: readonly VaultItem[]): ItemRow[];
}

interface Kept extends SortedRows {
  items: readonly VaultItem[];
  folders: readonly OpenFolder[];
}

const keptByClient = new WeakMap<VaultClient, Kept>();

const sameEntries = <T>(a: readonly T[], b: readonly T[]): boolean =>
  a.length === b.length && a.every((entry, i) => entry === b[i]);

export function sortedRows(client: VaultClient): SortedRows {
  const items = client.items();
  const folders = client.folders;
  const kept = keptByClient.get(client);
  if (kept && sameEntries(kept.items, items) && sameEntries(kept.folders, folders)) return kept;
  const paths = folderPaths(folders);
  const entries = items
    .filter((item) => item.error === undefined)
    .map((item) => ({ item, row: itemRow(item, paths) }))
    .sort((a, b) => byTitle(a.row, b.row));
  const rows = entries.map((entry) => entry.row);
  // Where each item's row stands, so a search's hits are put in order by marking, not sorting.
  const position = new Map<VaultItem, number>(entries.map((entry, i) => [entry.item, i]));
  const rowsOf = (hits: readonly VaultItem[]): ItemRow[] => {
    const marked = new Uint8Array(rows.length);
    for (const hit of hits) {
      const at = position.get(hit);
      if (at !== undefined) marked[at] = 1;
    }
    const out: ItemRow[] = [];
    for (let i = 0; i < rows.length; i++) if (marked[i] === 1) out.push(rows[i]!);
    return out;
  };
  const next: Kept = { items, folders, rows, rowsOf };
  keptByClient.set(client, next);
  return next;
}
