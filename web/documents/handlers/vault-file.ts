// vaultFile: a file attached to a record, decrypted and handed over as standard base64. Earlier
// versions of documents are not served here.
import { ApiError } from "../../service";
import { folderRefOf } from "../folder-ref";
import type { DocumentMessage, DocumentServices } from "../services";
import { bytesToBase64 } from "../transfer/bytes-to-base64";
import { downloadFile } from "../transfer/file-transfer";
import { openSession, textArgument } from "./session";

export interface RecordFile {
  name: string;
  type: string;
  size: number;
  data: string;
}

export async function vaultFile(services: DocumentServices, message: DocumentMessage): Promise<RecordFile> {
  const { client, http } = await openSession(services);
  const item = client.item(textArgument(message["id"]));
  const fileId = textArgument(message["fileId"]);
  const attachment = item?.error === undefined ? item?.value.attachments.find((a) => a.fileId === fileId) : undefined;
  const folder = item && client.folders.find((f) => f.id === item.folderId && f.error === undefined);
  if (!attachment || !folder?.key) throw new ApiError(404, "not_found");
  const bytes = await downloadFile(http, folderRefOf({ ...folder, key: folder.key }), attachment.fileId);
  const data = bytesToBase64(bytes);
  const size = bytes.length;
  bytes.fill(0);
  return { name: attachment.name, type: attachment.type, size, data };
}
