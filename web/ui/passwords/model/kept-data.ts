// What the Passwords tab keeps of a `browse` answer, and what it derives from it once per load:
// the list tree, the counts rolled up over nested lists, and each row's search text.
import type { BrowseAnswer, BrowseFolder, ItemRow } from "../types";

/** The name of the one root list that is never shown as a tile or crumb. */
export const TOP_LIST_NAME = "Passwords";

/** Keeps the home vault's lists and the logins inside them; without a home vault, everything. */
export function keptData(answer: BrowseAnswer): BrowseAnswer {
  if (!answer.homeVaultId) return answer;
  const folders = answer.folders.filter((folder) => folder.vaultId === answer.homeVaultId);
  const ids = new Set(folders.map((folder) => folder.id));
  return { ...answer, folders, items: answer.items.filter((item) => ids.has(item.folderId)) };
}

/**
 * The kept data of a new load, or `previous` itself when nothing in it changed, so a reload that
 * finds the same lists and rows derives and draws nothing again.
 */
export function keptAgain(previous: BrowseAnswer | null, answer: BrowseAnswer): BrowseAnswer {
  const next = keptData(answer);
  if (
    previous === null ||
    previous.canDocuments !== next.canDocuments ||
    previous.homeVaultId !== next.homeVaultId ||
    previous.online !== next.online ||
    !sameRecords(previous.folders, next.folders) ||
    !sameRecords(previous.items, next.items)
  ) {
    return next;
  }
  return previous;
}

/** Same length, and each pair of records has the same fields with the same (plain) values. */
function sameRecords(a: readonly object[], b: readonly object[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const [x, y] = [a[i] as Record<string, unknown>, b[i] as Record<string, unknown>];
    const keys = Object.keys(x);
    if (keys.length !== Object.keys(y).length) return false;
    for (const key of keys) if (!Object.is(x[key], y[key]) || !Object.hasOwn(y, key)) return false;
  }
  return true;
}

export interface BrowseIndex {
  data: BrowseAnswer;
  byId: ReadonlyMap<string, BrowseFolder>;
  /** Sorted by name; lists without a known parent are roots. */
  roots: readonly BrowseFolder[];
  childrenOf(id: string): readonly BrowseFolder[];
  /** The only root, when it is the one root and is named "Passwords". */
  top: BrowseFolder | null;
  /** Items in a list and every list below it. */
  count(id: string): number;
  /** The list itself and every list below it. */
  descendants(id: string): ReadonlySet<string>;
  /** Title, user name, address and list path, joined with line breaks, in lower case; by row. */
  searchText: readonly string[];
}

export function browseIndex(data: BrowseAnswer, compare: (a: string, b: string) => number = defaultCompare): BrowseIndex {
  const byId = new Map(data.folders.map((folder) => [folder.id, folder]));
  const byName = (a: BrowseFolder, b: BrowseFolder) => compare(a.name, b.name);
  const children = new Map<string, BrowseFolder[]>();
  const roots: BrowseFolder[] = [];
  for (const folder of data.folders) {
    if (folder.parentId && byId.has(folder.parentId) && folder.parentId !== folder.id) {
      const siblings = children.get(folder.parentId);
      if (siblings) siblings.push(folder);
      else children.set(folder.parentId, [folder]);
    } else roots.push(folder);
  }
  roots.sort(byName);
  for (const siblings of children.values()) siblings.sort(byName);

  const descendantSets = new Map<string, Set<string>>();
  const descendants = (id: string): ReadonlySet<string> => {
    const known = descendantSets.get(id);
    if (known) return known;
    // A walk with a seen-set, so parent links that form a loop end.
    const found = new Set<string>([id]);
    const stack = [id];
    while (stack.length > 0) {
      for (const child of children.get(stack.pop()!) ?? []) {
        if (found.has(child.id)) continue;
        found.add(child.id);
        stack.push(child.id);
      }
    }
    descendantSets.set(id, found);
    return found;
  };

  const direct = new Map<string, number>();
  for (const item of data.items) direct.set(item.folderId, (direct.get(item.folderId) ?? 0) + 1);
  const counts = new Map<string, number>();
  const count = (id: string): number => {
    let total = counts.get(id);
    if (total === undefined) {
      total = 0;
      for (const member of descendants(id)) total += direct.get(member) ?? 0;
      counts.set(id, total);
    }
    return total;
  };

  const top = roots.length === 1 && roots[0]!.name === TOP_LIST_NAME ? roots[0]! : null;
  const searchText = data.items.map((item) => `${item.title}\n${item.username}\n${item.uri}\n${item.folder}`.toLowerCase());
  return { data, byId, roots, childrenOf: (id) => children.get(id) ?? [], top, count, descendants, searchText };
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });
function defaultCompare(a: string, b: string): number {
  return collator.compare(a, b);
}
