// After a merge of "Codes" vaults: lists left empty are deleted. A list counts as empty only when
// nothing at all lies below it: no item record (readable or not, cached or waiting in the outbox)
// and no file folder or unreadable folder. The other vaults themselves always stay.
import { isReadableList } from "../passwords/lists";
import type { OpenFolder, VaultClient } from "../../vault";

const MAX_ROUNDS = 20;
const collator = new Intl.Collator();

interface Tree {
  lists: OpenFolder[];
  children: Map<string, OpenFolder[]>;
  /** Folders that something lies in or below: an item of any kind, a file folder, an unreadable folder. */
  inUse: Set<string>;
  byId: Map<string, OpenFolder>;
}


function treeOf(client: Pick<VaultClient, "folders" | "items">): Tree {
  const folders = client.folders;
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const children = new Map<string, OpenFolder[]>();
  for (const folder of folders) {
    if (folder.parentId === null) continue;
    const siblings = children.get(folder.parentId) ?? [];
    siblings.push(folder);
    children.set(folder.parentId, siblings);
  }
  const inUse = new Set<string>();
  const markUp = (start: string | null): void => {
    let id = start;
    while (id !== null && !inUse.has(id)) {
      inUse.add(id);
      id = byId.get(id)?.parentId ?? null;
    }
  };
  for (const item of client.items()) markUp(item.folderId);
  for (const folder of folders) if (!isReadableList(folder)) markUp(folder.id);
  return { lists: folders.filter(isReadableList), children, inUse, byId };
}

function pathKey(tree: Tree, folder: OpenFolder): string {
  const names: string[] = [];
  const seen = new Set<string>();
  let current: OpenFolder | undefined = folder;
  while (current && !seen.has(current.id)) {
    seen.add(current.id);
    names.unshift(current.name);
    current = current.parentId === null ? undefined : tree.byId.get(current.parentId);
  }
  return names.join("\u0000");
}

/** The folder and every folder below it, the deepest first. */
function deepestFirst(tree: Tree, folder: OpenFolder, out: OpenFolder[] = [], seen = new Set<string>()): OpenFolder[] {
  if (seen.has(folder.id)) return out;
  seen.add(folder.id);
  for (const child of tree.children.get(folder.id) ?? []) deepestFirst(tree, child, out, seen);
  out.push(folder);
  return out;
}

export async function pruneCodesLists(client: VaultClient, keeperId: string, otherIds: readonly string[]): Promise<void> {
  // Twins in the keeper (same parent, same name): one stays, the empty others go.
  let tree = treeOf(client);
  const groups = new Map<string, OpenFolder[]>();
  for (const list of tree.lists) {
    if (list.vaultId !== keeperId) continue;
    const key = `${list.parentId ?? ""}\u0000${list.name}`;
    groups.set(key, [...(groups.get(key) ?? []), list]);
  }
  const doomed: OpenFolder[] = [];
  const seen = new Set<string>();
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    const ranked = [...group].sort(
      (a, b) => Number(tree.inUse.has(b.id)) - Number(tree.inUse.has(a.id)) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
    );
    for (const list of ranked.slice(1)) {
      if (list.access === "write" && !tree.inUse.has(list.id)) deepestFirst(tree, list, doomed, seen);
    }
  }
  for (const folder of doomed) await client.deleteFolder(folder.id);

  // The other vaults' empty lists that the keeper has a twin of, from the leaves upwards.
  tree = treeOf(client);
  const keeperPaths = new Set(tree.lists.filter((list) => list.vaultId === keeperId).map((list) => pathKey(tree, list)));
  const others = new Set(otherIds);
  for (let round = 0; round < MAX_ROUNDS; round++) {
    const current = tree;
    const leaves = current.lists
      .filter((list) => list.vaultId !== null && others.has(list.vaultId))
      .filter((list) => list.access === "write" && !current.inUse.has(list.id) && !current.children.has(list.id))
      .filter((list) => keeperPaths.has(pathKey(current, list)))
      .sort((a, b) => collator.compare(a.id, b.id));
    if (leaves.length === 0) return;
    for (const list of leaves) await client.deleteFolder(list.id);
    tree = treeOf(client);
  }
}
