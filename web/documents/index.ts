// Encrypted documents and records: the handler table the core merges into its own, the file
// transfer and direct item writes, the version rule and external editing.
export {
  DOCUMENT_MESSAGE_TYPES,
  createDocumentHandlers,
  type DocumentHandlerServices,
  type DocumentHandlerTable,
  type DocumentMessageType,
} from "./create-document-handlers";
export type {
  DocumentHandler,
  DocumentMessage,
  DocumentServices,
  DocumentSession,
  DocumentShell,
  DocumentsCoreSteps,
  OpenedCopy,
  OpenUsing,
} from "./services";
export { OpenCopies, type OpenCopy, type PendingEdit } from "./editing/open-copies";
export { DEFAULT_KEEP, folderRefOf, keepOf, type FolderRef } from "./folder-ref";
export { requireDocument, requireFileFolder, type RequiredDocument } from "./access";
export { compareNumeric, comparePlain } from "./collation";
export { expiryOf, type Expiry } from "./expiry";
export { isPickedFile, readRange, sourceSize, type PickedFile, type UploadSource } from "./transfer/upload-source";
export { bytesToBase64 } from "./transfer/bytes-to-base64";
export { deleteItem, writeItem, type StoredItem, type WrittenItem } from "./transfer/item-writes";
export { deleteFile, downloadFile, uploadFile, type UploadedFile } from "./transfer/file-transfer";
export { attachFile } from "./transfer/attach-file";
export { trimVersions, withNewVersion, withRestoredVersion, withoutVersion, type VersionChange } from "./versions/version-steps";
export { datedName } from "./versions/dated-name";
export {
  applyVersionChange,
  createDocument,
  readKeep,
  removeItemWithFiles,
  removeVersion,
  renameDocument,
  restoreVersion,
  saveNewVersion,
  setFolderKeep,
  trimFolderVersions,
} from "./versions/document-ops";
export type { DocumentListing, DocumentRow } from "./handlers/documents";
export type { OpenAnswer } from "./handlers/editing";
export type { RecordDetail, RecordField } from "./handlers/vault-item";
export type { RecordFile } from "./handlers/vault-file";
export type { TreeFolder, TreeItem, TreeVault, VaultTree } from "./handlers/vault-tree";
