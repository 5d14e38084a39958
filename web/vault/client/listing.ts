// Reading the vault: the items of the open units with the outbox's waiting changes laid over them,
// one item, search and the logins for a page. A read of an item keeps its unit open longer.
import { rankLogins } from "../../items";
import { searchItems, searchQuery } from "../view/vault-search";
import type { OpenFolder, VaultItem, VaultView } from "../view/vault-view";
import { unitOf, type ClientState, type Pending, type PendingPut } from "./client-state";
import type { VaultClient } from "./vault-client";

export interface Listing extends Pick<VaultClient, "items" | "item" | "search" | "match" | "matchTiers"> {
  /** The item as the user sees it now (a waiting change included), without touching its unit. */
  find(id: string): VaultItem | null;
  /** The folder, if its unit is open. */
  visibleFolder(folderId: string): OpenFolder | undefined;
  /** Counts as use of the folder's unit. */
  touchFolder(folderId: string | undefined): void;
}

export function createListing(state: ClientState): Listing {
  const { locks } = state;

  const visibleFolder = (folderId: string): OpenFolder | undefined => {
    const folder = state.view.folders.get(folderId);
    return folder && locks.isOpen(unitOf(folder)) ? folder : undefined;
  };

  const touchFolder = (folderId: string | undefined): void => {
    const folder = folderId === undefined ? undefined : state.view.folders.get(folderId);
    if (folder) locks.touch(unitOf(folder));
  };

  const pendingItem = (id: string, put: PendingPut): VaultItem => ({
    id,
    folderId: put.folderId,
    version: state.view.items.get(id)?.version ?? 0,
    value: put.value,
    pending: true,
  });

  // The list is kept until the view, the outbox summary or the open units change.
  let listed: { view: VaultView; pending: Pending; open: string; items: VaultItem[] } | undefined;
  const currentItems = (): VaultItem[] => {
    const { view, pending } = state;
    const open = [...locks.openIds()].sort().join("\n");
    if (listed && listed.view === view && listed.pending === pending && listed.open === open) return listed.items;
    const { puts, deletes } = pending;
    const items: VaultItem[] = [];
    const placed = new Set<string>();
    for (const item of view.items.values()) {
      if (deletes.has(item.id) || !visibleFolder(item.folderId)) continue;
      const put = puts.get(item.id);
      if (put && visibleFolder(put.folderId)) {
        items.push(pendingItem(item.id, put));
        placed.add(item.id);
      } else {
        items.push(item);
      }
    }
    for (const [id, put] of puts) if (!placed.has(id) && visibleFolder(put.folderId)) items.push(pendingItem(id, put));
    listed = { view, pending, open, items };
    return items;
  };

  const find = (id: string): VaultItem | null => {
    if (state.pending.deletes.has(id)) return null;
    const put = state.pending.puts.get(id);
    if (put && visibleFolder(put.folderId)) return pendingItem(id, put);
    const cached = state.view.items.get(id);
    return cached && visibleFolder(cached.folderId) ? cached : null;
  };

  const touchHits = (hits: readonly VaultItem[]): void => {
    for (const folderId of new Set(hits.map((hit) => hit.folderId))) touchFolder(folderId);
  };

  const readable = (): VaultItem[] => currentItems().filter((item) => item.error === undefined);

  return {
    find,
    visibleFolder,
    touchFolder,

    items: () => [...currentItems()],

    item(id) {
      const found = find(id);
      if (found) touchFolder(found.folderId);
      return found;
    },

    search(query, { touch = true } = {}) {
      const hits = searchItems(currentItems(), query);
      if (touch && searchQuery(query) !== "") touchHits(hits);
      return hits;
    },

    match(pageUrl) {
      const hits = rankLogins(readable(), pageUrl).map((hit) => hit.it);
      touchHits(hits);
      return hits;
    },

    matchTiers(pageUrl) {
      const ranked = rankLogins(readable(), pageUrl);
      touchHits(ranked.map((hit) => hit.it));
      return ranked;
    },
  };
}
