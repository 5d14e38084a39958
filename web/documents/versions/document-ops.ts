// Operations on documents: each writes the changed value straight to the service and only then
// deletes the files the change let go, so a failed write never leaves a reference to a deleted file.
import { encryptJson, folderNameValue, validKeep } from "../../crypto";
import { blankItem, type AnyItemValue, type Attachment } from "../../items";
import { ApiError, type HttpClient } from "../../service";
import { keepOf, type FolderRef } from "../folder-ref";
import { OCTET_STREAM, attachFile } from "../transfer/attach-file";
import { deleteFile, uploadFile } from "../transfer/file-transfer";
import { deleteItem, writeItem, type StoredItem, type WrittenItem } from "../transfer/item-writes";
import type { PickedFile, UploadSource } from "../transfer/upload-source";
import { trimVersions, withNewVersion, withRestoredVersion, withoutVersion, type VersionChange } from "./version-steps";

const ignore = (): undefined => undefined;

export async function applyVersionChange(http: HttpClient, folder: FolderRef, document: StoredItem, change: VersionChange): Promise<WrittenItem> {
  const written = await writeItem(http, folder, document.id, document.version, change.value);
  for (const fileId of change.evicted) await deleteFile(http, fileId).catch(ignore);
  return written;
}

export async function createDocument(http: HttpClient, folder: FolderRef, file: PickedFile): Promise<WrittenItem> {
  const item = await writeItem(http, folder, undefined, 0, { ...blankItem("document"), title: file.name });
  try {
    return await attachFile(http, folder, item, file.name, file.type, file);
  } catch (error) {
    await deleteItem(http, item.id).catch(ignore);
    throw error;
  }
}

export async function saveNewVersion(
  http: HttpClient,
  folder: FolderRef,
  document: StoredItem,
  name: string | undefined,
  type: string | undefined,
  source: UploadSource,
): Promise<WrittenItem> {
  const current: Attachment | undefined = document.value.attachments[0];
  const uploaded = await uploadFile(http, folder, source);
  const attachment: Attachment = {
    fileId: uploaded.fileId,
    name: name ?? current?.name ?? "document",
    type: type || current?.type || OCTET_STREAM,
    size: uploaded.size,
  };
  try {
    return await applyVersionChange(http, folder, document, withNewVersion(document.value, attachment, keepOf(folder)));
  } catch (error) {
    await deleteFile(http, uploaded.fileId).catch(ignore);
    throw error;
  }
}

export function restoreVersion(http: HttpClient, folder: FolderRef, document: StoredItem, fileId: string): Promise<WrittenItem> {
  return applyVersionChange(http, folder, document, withRestoredVersion(document.value, fileId, keepOf(folder)));
}

export function removeVersion(http: HttpClient, folder: FolderRef, document: StoredItem, fileId: string): Promise<WrittenItem> {
  return applyVersionChange(http, folder, document, withoutVersion(document.value, fileId));
}

/** Cuts every document to the folder's keep; answers how many files were let go. */
export async function trimFolderVersions(http: HttpClient, folder: FolderRef, documents: readonly StoredItem[]): Promise<number> {
  const keep = keepOf(folder);
  let count = 0;
  for (const document of documents) {
    const change = trimVersions(document.value, keep);
    if (change.evicted.length === 0) continue;
    await applyVersionChange(http, folder, document, change);
    count += change.evicted.length;
  }
  return count;
}

export function renameDocument(http: HttpClient, folder: FolderRef, document: StoredItem, name: string): Promise<WrittenItem> {
  const [current, ...others] = document.value.attachments;
  const value: AnyItemValue = {
    ...document.value,
    title: name,
    attachments: current ? [{ ...current, name }, ...others] : others,
  };
  return writeItem(http, folder, document.id, document.version, value);
}

/**
 * Deletes the item first and its files after (attachments, then versions), ignoring the files'
 * failures: a failed delete then leaves at worst unreferenced files, never an item naming files
 * that are gone.
 */
export async function removeItemWithFiles(http: HttpClient, document: Pick<StoredItem, "id" | "value">): Promise<void> {
  await deleteItem(http, document.id);
  const files = [...document.value.attachments, ...(document.value.versions ?? [])];
  for (const file of files) await deleteFile(http, file.fileId).catch(ignore);
}

/** A keep as the user sent it: a number or its text, a whole number from 1 to 10. */
export function readKeep(requested: unknown): number {
  const number = typeof requested === "number" ? requested : typeof requested === "string" && requested.trim() !== "" ? Number(requested) : NaN;
  const keep = validKeep(number);
  if (keep === undefined) throw new ApiError(400, "bad_request");
  return keep;
}

export async function setFolderKeep(http: HttpClient, folder: FolderRef, requested: unknown): Promise<FolderRef> {
  const keep = readKeep(requested);
  await http.put(`/api/folders/${encodeURIComponent(folder.id)}`, {
    encryptedName: await encryptJson(folder.key, folder.id, folderNameValue(folder.name, "folder", keep)),
    keyVersion: folder.keyVersion,
  });
  return { ...folder, keep };
}
