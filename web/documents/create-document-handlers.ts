// The documents logic as one table of message handlers that the core merges into its own: the
// record handlers of the Vault tab, the document messages and external editing.
import { OpenCopies } from "./editing/open-copies";
import { docApps, docDropEdit, docKeepEdit, docOpen, docStat } from "./handlers/editing";
import { documentHandlers } from "./handlers/documents";
import { vaultCopy } from "./handlers/vault-copy";
import { vaultFile } from "./handlers/vault-file";
import { vaultFolderCreate } from "./handlers/vault-folder-create";
import { vaultItem } from "./handlers/vault-item";
import { vaultSave } from "./handlers/vault-save";
import { vaultTree } from "./handlers/vault-tree";
import type { DocumentHandler, DocumentMessage, DocumentServices } from "./services";

export const DOCUMENT_MESSAGE_TYPES = [
  "vaultTree",
  "vaultItem",
  "vaultSave",
  "vaultCopy",
  "vaultFile",
  "vaultFolderCreate",
  "docList",
  "docUpload",
  "docDownload",
  "docNewVersion",
  "docRestore",
  "docVersionRemove",
  "docVersionDownload",
  "docSetKeep",
  "docRename",
  "docRemove",
  "docApps",
  "docStat",
  "docOpen",
  "docKeepEdit",
  "docDropEdit",
] as const;

export type DocumentMessageType = (typeof DOCUMENT_MESSAGE_TYPES)[number];

export type DocumentHandlerTable = Record<DocumentMessageType, DocumentHandler>;

/** The services record, optionally with the core's sign-out notice (every open copy is wiped then). */
export type DocumentHandlerServices = DocumentServices & {
  onSignOut?(listener: () => Promise<void> | void): void;
};

export function createDocumentHandlers(services: DocumentHandlerServices, copies: OpenCopies = new OpenCopies()): DocumentHandlerTable {
  services.onSignOut?.(() => copies.discardAll(services));
  const documents = documentHandlers(services, copies);
  return {
    vaultTree: () => vaultTree(services),
    vaultItem: (message: DocumentMessage) => vaultItem(services, message),
    vaultSave: (message: DocumentMessage) => vaultSave(services, message),
    vaultCopy: (message: DocumentMessage) => vaultCopy(services, message),
    vaultFile: (message: DocumentMessage) => vaultFile(services, message),
    vaultFolderCreate: (message: DocumentMessage) => vaultFolderCreate(services, message),
    ...documents,
    docApps: () => docApps(services),
    docStat: (message: DocumentMessage) => docStat(services, message),
    docOpen: (message: DocumentMessage) => docOpen(services, copies, message),
    docKeepEdit: (message: DocumentMessage) => docKeepEdit(services, copies, message),
    docDropEdit: (message: DocumentMessage) => docDropEdit(services, copies, message),
  };
}
