// The shapes of the core's answers that these screens read (local copies of the core's own types
// until the core's barrel exports them; only the fields the screens use are listed).

/** One row of a list of logins (`browse`, `list`). */
export interface ItemRow {
  id: string;
  folderId: string;
  title: string;
  username: string;
  uri: string;
  /** The list's path, names from the top joined by " › ". */
  folder: string;
  /** Rows normally carry no edit flag; a row that says false is never moved. */
  canEdit?: boolean;
}

/** A list or file folder of the `browse` answer. */
export interface BrowseFolder {
  id: string;
  vaultId: string | null;
  name: string;
  kind: "list" | "folder";
  parentId: string | null;
  path: string;
  canEdit: boolean;
}

export interface BrowseAnswer {
  canDocuments: boolean;
  homeVaultId: string | null;
  folders: BrowseFolder[];
  items: ItemRow[];
  online: boolean;
}

export interface CopyableField {
  field: string;
  label: string;
  secret: boolean;
}

/** The `item` answer. */
export interface ItemDetail {
  id: string;
  title: string;
  type: string;
  fillOnly: boolean;
  username: string;
  password: string | null;
  uris: string[];
  totp: boolean;
  notes: string;
  fields: CopyableField[];
  passkeys: { rpId: string; userName: string }[];
  shared: boolean;
  folderId: string;
  canEdit: boolean;
}

/** A list a login may be saved in (`folders`, and `folders` of `folderCreate`). */
export interface ListEntry {
  id: string;
  name: string;
  own: string;
  parentId: string | null;
}

export interface SendTarget {
  id: string;
  name: string;
}

export interface CodeAnswer {
  code: string;
  remaining: number;
  period: number;
}

export interface CopyAnswer {
  clearsIn: number;
}
