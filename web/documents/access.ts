// The two tests that guard every document handler: the file folder and the document it names,
// readable (and, for writes, with write access).
import type { AnyItemValue } from "../items";
import { ApiError } from "../service";
import type { VaultClient } from "../vault";
import { folderRefOf, type FolderRef } from "./folder-ref";

export interface RequiredDocument {
  item: { id: string; folderId: string; version: number; value: AnyItemValue };
  folder: FolderRef;
}

const idText = (id: unknown): string => (typeof id === "string" ? id : "");

export function requireFileFolder(client: VaultClient, folderId: unknown, write: boolean): FolderRef {
  const id = idText(folderId);
  const folder = client.folders.find((f) => f.id === id && f.error === undefined);
  if (!folder || !folder.key || folder.kind !== "folder") throw new ApiError(404, "not_found");
  if (write && folder.access !== "write") throw new ApiError(403, "read_only");
  return folderRefOf({ ...folder, key: folder.key });
}

export function requireDocument(client: VaultClient, itemId: unknown, write: boolean): RequiredDocument {
  const item = client.item(idText(itemId));
  if (!item || item.error !== undefined || item.value.type !== "document") throw new ApiError(404, "not_found");
  const folder = requireFileFolder(client, item.folderId, write);
  return { item: { id: item.id, folderId: item.folderId, version: item.version, value: item.value }, folder };
}
