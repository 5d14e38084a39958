// The reduced folder record every file transfer and document write takes, and the folder's rule
// for how many versions a document keeps.
import { validKeep } from "../crypto";
import type { OpenFolder } from "../vault";

export const DEFAULT_KEEP = 3;

export interface FolderRef {
  id: string;
  /** Null for a folder shared directly with the user. */
  vaultId: string | null;
  name: string;
  kind: "list" | "folder";
  keep: number | undefined;
  key: Uint8Array;
  keyVersion: number;
}

/** The reference of a readable folder that has its key. */
export function folderRefOf(folder: OpenFolder & { key: Uint8Array }): FolderRef {
  return {
    id: folder.id,
    vaultId: folder.vaultId,
    name: folder.name,
    kind: folder.kind ?? "list",
    keep: folder.keep,
    key: folder.key,
    keyVersion: folder.keyVersion,
  };
}

/** The folder's keep when it is a whole number from 1 to 10, else 3. */
export function keepOf(folder: Pick<FolderRef, "keep">): number {
  return validKeep(folder.keep) ?? DEFAULT_KEEP;
}
