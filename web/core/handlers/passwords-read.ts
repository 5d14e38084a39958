// Reading the passwords: the lists and logins of the Passwords tab, the quick window's search, one
// item's detail, the writable lists, and a sync pass on demand.
import { guardRevoked } from "../account/guard-revoked";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { CODES_NAME } from "../codes/codes-home";
import { defaultLists, ensurePasswordsList, PASSWORDS_NAME, type ListEntry } from "../passwords/lists";
import { lookUpItem } from "../passwords/look-up-item";
import { browseFolder, folderPaths, itemDetail, type BrowseFolder, type ItemDetail, type ItemRow } from "../passwords/rows";
import { sharedFolderTest } from "../passwords/shared-folders";
import { sortedRows } from "../passwords/sorted-rows";
import { ensureOpen } from "../session/ensure-open";
import { openTouched } from "../session/open-touched";
import { readStatus, type CoreStatus } from "../status";
import type { OpenFolder } from "../../vault";

export interface BrowseAnswer {
  canDocuments: boolean;
  homeVaultId: string | null;
  folders: BrowseFolder[];
  items: ItemRow[];
  online: boolean;
}

export interface ListAnswer {
  matches: [];
  items: ItemRow[];
  online: boolean;
}


async function browse(kernel: CoreKernel): Promise<BrowseAnswer> {
  const { client } = await openTouched(kernel);
  const vaults = client.vaults;
  const allFolders = client.folders;
  const codesVaults = new Set(vaults.filter((vault) => vault.name === CODES_NAME).map((vault) => vault.id));
  const candidates = new Map<string, OpenFolder>();
  for (const folder of allFolders) {
    if (folder.error === undefined && (folder.vaultId === null || !codesVaults.has(folder.vaultId))) candidates.set(folder.id, folder);
  }
  const { rows } = sortedRows(client);
  const items = rows.filter((row) => row.type === "login" && candidates.has(row.folderId));

  // A list is shown when it or a list below it holds a login.
  const marked = new Set<string>();
  for (const folderId of new Set(items.map((row) => row.folderId))) {
    let folder = candidates.get(folderId);
    while (folder && !marked.has(folder.id)) {
      marked.add(folder.id);
      folder = folder.parentId === null ? undefined : candidates.get(folder.parentId);
    }
  }
  const passwordVaults = vaults.filter((vault) => vault.error === undefined && vault.name === PASSWORDS_NAME).map((vault) => vault.id);
  const inPasswords = new Set(passwordVaults);
  const paths = folderPaths(allFolders);
  const isShared = sharedFolderTest({ folders: allFolders, vaults });
  const folders = [...candidates.values()]
    .filter((folder) => marked.has(folder.id) || (folder.vaultId !== null && inPasswords.has(folder.vaultId)))
    .map((folder) => browseFolder(folder, paths, isShared));
  return {
    canDocuments: kernel.options.documents !== undefined,
    homeVaultId: passwordVaults[0] ?? null,
    folders,
    items,
    online: client.online,
  };
}

async function list(kernel: CoreKernel, message: CoreMessage): Promise<ListAnswer> {
  const { client } = await openTouched(kernel);
  const query = typeof message.query === "string" ? message.query : "";
  const sorted = sortedRows(client);
  if (query.trim() === "") return { matches: [], items: [...sorted.rows], online: client.online };
  // Search first: the listing it reads is the one the rows were made from.
  const hits = client.search(query);
  return { matches: [], items: sortedRows(client).rowsOf(hits), online: client.online };
}

async function sync(kernel: CoreKernel): Promise<CoreStatus> {
  const { client } = await ensureOpen(kernel);
  await guardRevoked(kernel, client.sync());
  return readStatus(kernel);
}

async function item(kernel: CoreKernel, message: CoreMessage): Promise<ItemDetail> {
  const context = await openTouched(kernel);
  const found = lookUpItem(context, message.id);
  return itemDetail(context.client, found.item, found.fillOnly);
}

async function folders(kernel: CoreKernel): Promise<ListEntry[]> {
  const context = await openTouched(kernel);
  await ensurePasswordsList(context);
  return defaultLists(context);
}

export const passwordsReadHandlers = { browse, list, sync, item, folders } satisfies HandlerGroup;
