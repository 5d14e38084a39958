// The document messages of the documents view: list, upload, download, new version, restore,
// remove a version, download a version, keep, rename and remove.
import { ApiError } from "../../service";
import type { VaultClient } from "../../vault";
import { requireDocument, requireFileFolder } from "../access";
import { comparePlain } from "../collation";
import type { OpenCopies, PendingEdit } from "../editing/open-copies";
import { keepOf, type FolderRef } from "../folder-ref";
import type { DocumentMessage, DocumentServices } from "../services";
import { downloadFile } from "../transfer/file-transfer";
import type { StoredItem } from "../transfer/item-writes";
import { isPickedFile, type PickedFile } from "../transfer/upload-source";
import { datedName } from "../versions/dated-name";
import {
  createDocument,
  removeItemWithFiles,
  removeVersion,
  renameDocument,
  restoreVersion,
  saveNewVersion,
  setFolderKeep,
  trimFolderVersions,
} from "../versions/document-ops";
import { openSession, textArgument, writeThenSync } from "./session";

export interface DocumentRow {
  id: string;
  name: string;
  size: number;
  type: string;
  fileId: string | null;
  versions: { fileId: string; size: number; savedAt: string }[];
}

export interface DocumentListing {
  docs: DocumentRow[];
  keep: number;
  canEdit: boolean;
  /** Copies opened for editing in this run that are still waiting for the user's word. */
  edits: PendingEdit[];
}

function folderDocuments(client: VaultClient, folder: FolderRef): StoredItem[] {
  return client
    .items()
    .filter((i) => i.folderId === folder.id && i.error === undefined && i.value.type === "document")
    .map((i) => ({ id: i.id, version: i.version, value: i.value }));
}

function documentRow(document: StoredItem): DocumentRow {
  const current = document.value.attachments[0];
  return {
    id: document.id,
    name: current?.name ?? document.value.title,
    size: current?.size ?? 0,
    type: current?.type ?? "",
    fileId: current?.fileId ?? null,
    versions: (document.value.versions ?? []).map((v) => ({ fileId: v.fileId, size: v.size, savedAt: v.savedAt })),
  };
}

function pickedFile(message: DocumentMessage): PickedFile {
  const file = message["file"];
  if (!isPickedFile(file)) throw new ApiError(400, "bad_request");
  return file;
}

async function saveDownload(services: DocumentServices, name: string, bytes: Uint8Array, type: string): Promise<string> {
  try {
    return await services.save(name, bytes, type);
  } finally {
    bytes.fill(0);
  }
}

export function documentHandlers(services: DocumentServices, copies: OpenCopies) {
  return {
    async docList(message: DocumentMessage): Promise<DocumentListing> {
      const { client } = await openSession(services);
      const folder = requireFileFolder(client, message["folderId"], false);
      const docs = folderDocuments(client, folder).map(documentRow).sort((a, b) => comparePlain(a.name, b.name));
      const edits = await copies.pendingFor(services, new Set(docs.map((d) => d.id)));
      const canEdit = client.folders.find((f) => f.id === folder.id)?.access === "write";
      return { docs, keep: keepOf(folder), canEdit, edits };
    },

    async docUpload(message: DocumentMessage): Promise<{ uploaded: string }> {
      const session = await openSession(services);
      const folder = requireFileFolder(session.client, message["folderId"], true);
      const file = pickedFile(message);
      await writeThenSync(session, () => createDocument(session.http, folder, file));
      return { uploaded: file.name };
    },

    async docDownload(message: DocumentMessage): Promise<{ name: string; savedTo: string }> {
      const { client, http } = await openSession(services);
      const { item, folder } = requireDocument(client, message["id"], false);
      const current = item.value.attachments[0];
      if (!current) throw new ApiError(404, "not_found");
      const bytes = await downloadFile(http, folder, current.fileId);
      return { name: current.name, savedTo: await saveDownload(services, current.name, bytes, current.type) };
    },

    async docNewVersion(message: DocumentMessage): Promise<{ replaced: string }> {
      const session = await openSession(services);
      const { item, folder } = requireDocument(session.client, message["id"], true);
      const file = pickedFile(message);
      const name = item.value.attachments[0]?.name ?? file.name;
      await writeThenSync(session, () => saveNewVersion(session.http, folder, item, name, file.type, file));
      return { replaced: item.id };
    },

    async docRestore(message: DocumentMessage): Promise<{ restored: string }> {
      const session = await openSession(services);
      const { item, folder } = requireDocument(session.client, message["id"], true);
      const fileId = textArgument(message["fileId"]);
      await writeThenSync(session, () => restoreVersion(session.http, folder, item, fileId));
      return { restored: fileId };
    },

    async docVersionRemove(message: DocumentMessage): Promise<{ removed: string }> {
      const session = await openSession(services);
      const { item, folder } = requireDocument(session.client, message["id"], true);
      const fileId = textArgument(message["fileId"]);
      await writeThenSync(session, () => removeVersion(session.http, folder, item, fileId));
      return { removed: fileId };
    },

    async docVersionDownload(message: DocumentMessage): Promise<{ name: string; savedTo: string }> {
      const { client, http } = await openSession(services);
      const { item, folder } = requireDocument(client, message["id"], false);
      const fileId = textArgument(message["fileId"]);
      const version = (item.value.versions ?? []).find((v) => v.fileId === fileId);
      if (!version) throw new ApiError(404, "not_found");
      const bytes = await downloadFile(http, folder, version.fileId);
      const name = datedName(version);
      // The MIME type is not passed on for an earlier version.
      return { name, savedTo: await saveDownload(services, name, bytes, "") };
    },

    async docSetKeep(message: DocumentMessage): Promise<{ keep: number; deleted: number }> {
      const session = await openSession(services);
      const folder = requireFileFolder(session.client, message["folderId"], true);
      const kept = await writeThenSync(session, () => setFolderKeep(session.http, folder, message["keep"]));
      const documents = folderDocuments(session.client, kept);
      const deleted = await writeThenSync(session, () => trimFolderVersions(session.http, kept, documents));
      return { keep: keepOf(kept), deleted };
    },

    async docRename(message: DocumentMessage): Promise<{ renamed: string }> {
      const session = await openSession(services);
      const { item, folder } = requireDocument(session.client, message["id"], true);
      const name = textArgument(message["name"]).trim();
      if (name === "") throw new ApiError(400, "bad_request");
      await writeThenSync(session, () => renameDocument(session.http, folder, item, name));
      return { renamed: name };
    },

    async docRemove(message: DocumentMessage): Promise<{ removed: string }> {
      const session = await openSession(services);
      const { item } = requireDocument(session.client, message["id"], true);
      await writeThenSync(session, () => removeItemWithFiles(session.http, item));
      return { removed: item.id };
    },
  };
}
