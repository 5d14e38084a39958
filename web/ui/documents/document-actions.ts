// What a document's row can ask of the documents view.
import type { DocumentRow } from "../../documents";

export type OpenProgram = "default" | "plumewick";

export interface DocumentActions {
  open(doc: DocumentRow, program: OpenProgram): void;
  download(doc: DocumentRow): void;
  newVersion(doc: DocumentRow, file: File): void;
  startRename(doc: DocumentRow): void;
  remove(doc: DocumentRow): void;
  toggleVersions(doc: DocumentRow): void;
  versionDownload(doc: DocumentRow, fileId: string): void;
  restore(doc: DocumentRow, fileId: string): void;
  versionRemove(doc: DocumentRow, fileId: string): void;
}
