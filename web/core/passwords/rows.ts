// The shapes the passwords handlers answer: item rows, the item detail and the folders of `browse`.
// The folder facts a row needs (path, shared) are worked out once per answer, not once per item.
import { copyableFields, folderPath, isCurrent, isNewer, itemUris, type AnyItemValue } from "../../items";
import type { OpenFolder, VaultClient, VaultItem } from "../../vault";
import { sharedFolderTest } from "./shared-folders";

export const UNTITLED = "(untitled)";

export interface ItemRow {
  id: string;
  folderId: string;
  title: string;
  username: string;
  uri: string;
  folder: string;
  type: string;
}

export interface ItemDetail {
  id: string;
  title: string;
  type: string;
  fillOnly: boolean;
  username: string;
  password: string | null;
  uris: string[];
  totp: boolean;
  notes: string;
  fields: { field: string; label: string; secret: boolean }[];
  passkeys: { rpId: string; userName: string; createdAt: string }[];
  shared: boolean;
  folderId: string;
  canEdit: boolean;
}

export interface BrowseFolder {
  id: string;
  vaultId: string | null;
  name: string;
  kind: "list" | "folder";
  parentId: string | null;
  path: string;
  shared: boolean;
  canEdit: boolean;
}

const fieldOf = (value: AnyItemValue, name: string): string => (Object.hasOwn(value.fields, name) ? value.fields[name]! : "");

export const titleOf = (value: AnyItemValue): string => (value.title === "" ? UNTITLED : value.title);

/** Folder paths by id, for every folder of the view. */
export function folderPaths(folders: readonly OpenFolder[]): Map<string, string> {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const paths = new Map<string, string>();
  const pathOf = (id: string, depth: number): string => {
    const known = paths.get(id);
    if (known !== undefined) return known;
    const folder = byId.get(id);
    if (!folder) return "";
    // A loop in the parents (never written by this client) falls back to the careful walk.
    const parent = folder.parentId === null ? "" : depth > 64 ? null : pathOf(folder.parentId, depth + 1);
    const path = parent === null ? folderPath(folders, id) : parent === "" ? folder.name : `${parent} \u203A ${folder.name}`;
    paths.set(id, path);
    return path;
  };
  for (const folder of folders) pathOf(folder.id, 0);
  return paths;
}

export function itemRow(item: VaultItem, paths: ReadonlyMap<string, string>): ItemRow {
  const { value } = item;
  return {
    id: item.id,
    folderId: item.folderId,
    title: titleOf(value),
    username: fieldOf(value, "username"),
    uri: itemUris(value)[0]?.uri ?? fieldOf(value, "website"),
    folder: paths.get(item.folderId) ?? "",
    type: value.type,
  };
}

const collator = new Intl.Collator();

export function byTitle(a: ItemRow, b: ItemRow): number {
  return collator.compare(a.title, b.title);
}

export function itemDetail(
  client: Pick<VaultClient, "folders" | "vaults">,
  item: VaultItem,
  fillOnly: boolean,
): ItemDetail {
  const { value } = item;
  const folder = client.folders.find((candidate) => candidate.id === item.folderId);
  const passkeys = isCurrent(value) ? value.passkeys : [];
  return {
    id: item.id,
    title: titleOf(value),
    type: value.type,
    fillOnly,
    username: fieldOf(value, "username"),
    password: fillOnly ? null : fieldOf(value, "password"),
    uris: itemUris(value).map((rule) => rule.uri),
    totp: isCurrent(value) && value.totp !== undefined,
    notes: fieldOf(value, "notes"),
    fields: copyableFields(value, { fillOnly }).map(({ field, label, secret }) => ({ field, label, secret: secret === true })),
    passkeys: passkeys.map(({ rpId, userName, createdAt }) => ({ rpId, userName, createdAt })),
    shared: sharedFolderTest(client)(item.folderId),
    folderId: item.folderId,
    canEdit: folder?.access === "write" && !isNewer(value),
  };
}

export function browseFolder(
  folder: OpenFolder,
  paths: ReadonlyMap<string, string>,
  isShared: (folderId: string) => boolean,
): BrowseFolder {
  return {
    id: folder.id,
    vaultId: folder.vaultId,
    name: folder.name,
    kind: folder.kind === "folder" ? "folder" : "list",
    parentId: folder.parentId,
    path: paths.get(folder.id) ?? "",
    shared: isShared(folder.id),
    canEdit: folder.access === "write",
  };
}

