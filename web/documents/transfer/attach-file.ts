// Attaching a new file to an item: upload, then write the item naming it; a failed write removes
// the uploaded file again so the service keeps no orphan.
import type { Attachment } from "../../items";
import type { HttpClient } from "../../service";
import type { FolderRef } from "../folder-ref";
import { deleteFile, uploadFile } from "./file-transfer";
import { writeItem, type StoredItem, type WrittenItem } from "./item-writes";
import type { UploadSource } from "./upload-source";

export const OCTET_STREAM = "application/octet-stream";

export async function attachFile(
  http: HttpClient,
  folder: FolderRef,
  item: StoredItem,
  name: string,
  type: string,
  source: UploadSource,
): Promise<WrittenItem> {
  const uploaded = await uploadFile(http, folder, source);
  const attachment: Attachment = { fileId: uploaded.fileId, name, type: type || OCTET_STREAM, size: uploaded.size };
  const value = { ...item.value, attachments: [...item.value.attachments, attachment] };
  try {
    return await writeItem(http, folder, item.id, item.version, value);
  } catch (error) {
    await deleteFile(http, uploaded.fileId).catch(() => undefined);
    throw error;
  }
}
