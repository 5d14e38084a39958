// What a sync pull delivers. Records are stored whole, with every field the service sends; these
// types name only the fields the client reads.
import type { EncryptedJson, KdfParams, SealedValue, WrappedKey } from "../../crypto";

export interface VaultRecord {
  id: string;
  /** "personal" for the user's own vaults; any other kind has its key sealed to the account key. */
  kind: string;
  role: string;
  keyVersion: number;
  encryptedName: EncryptedJson;
  keyWrapped: WrappedKey | SealedValue;
  locked?: boolean;
  lockKdf?: KdfParams;
  lockedName?: EncryptedJson;
  [field: string]: unknown;
}

export interface FolderRecord {
  id: string;
  vaultId: string;
  parentId?: string | null;
  keyVersion: number;
  wrappedFolderKey: WrappedKey;
  encryptedName: EncryptedJson;
  [field: string]: unknown;
}

export type ShareAccess = "read" | "write" | "fill";

export interface SharedFolderRecord {
  folderId: string;
  keyVersion: number;
  parentId?: string | null;
  sealedFolderKey: SealedValue;
  encryptedName: EncryptedJson;
  access: ShareAccess;
  sharedBy: unknown;
  [field: string]: unknown;
}

export interface ItemRecord {
  id: string;
  folderId: string;
  version: number;
  ciphertext: EncryptedJson;
  [field: string]: unknown;
}

export interface FileRecord {
  id: string;
  folderId: string;
  [field: string]: unknown;
}

export type TombstoneKind = "member" | "share" | "folder" | "item" | "file";

export interface Tombstone {
  kind: TombstoneKind | string;
  id: string;
}

export interface SyncDelta {
  reset: boolean;
  vaults: VaultRecord[];
  folders: FolderRecord[];
  shared: SharedFolderRecord[];
  items: ItemRecord[];
  files: FileRecord[];
  tombstones?: Tombstone[];
  /** Opaque; stored as text. */
  cursor: string;
  prefs?: boolean;
}
