// A small passwords account for the stand-in core: lists of the "Passwords" vault, logins in them,
// and answers for the messages of the Passwords tab and its detail pane.
import { CoreFailure, type StandInCore } from "./standin-core";

export interface Login {
  id: string;
  folderId: string;
  title: string;
  username?: string;
  password?: string | null;
  uri?: string;
  totp?: boolean;
  fillOnly?: boolean;
}

export interface ListFolder {
  id: string;
  name: string;
  parentId: string | null;
  vaultId?: string;
  kind?: "list" | "folder";
}

const HOME_VAULT = "vault-passwords";

/** The path of a list: names from the top joined by " › ". */
export function pathOf(folders: readonly ListFolder[], id: string): string {
  const names: string[] = [];
  let folder = folders.find((f) => f.id === id);
  while (folder && names.length < 20) {
    names.unshift(folder.name);
    const parentId: string | null = folder.parentId;
    folder = folders.find((f) => f.id === parentId);
  }
  return names.join(" › ");
}

export const standardLists: ListFolder[] = [
  { id: "top", name: "Passwords", parentId: null },
  { id: "work", name: "Work", parentId: "top" },
  { id: "home", name: "Home", parentId: "top" },
  { id: "banks", name: "Banks", parentId: "home" },
];

export function manyLogins(count: number, folderIds: readonly string[]): Login[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `item-${String(i).padStart(5, "0")}`,
    folderId: folderIds[i % folderIds.length]!,
    title: `Account ${String(i).padStart(5, "0")}`,
    username: `user${i}@example.com`,
    password: `pw-${i}`,
    uri: `https://site${i}.example`,
  }));
}

export interface PasswordsAccount {
  logins: Login[];
  folders: ListFolder[];
}

/** Scripts `browse`, `list`, `item`, `folders`, `itemMove` and `copy` over the account (changed in place). */
export function scriptPasswords(core: StandInCore, account: PasswordsAccount): PasswordsAccount {
  const rowOf = (login: Login) => ({
    id: login.id,
    folderId: login.folderId,
    title: login.title,
    username: login.username ?? "",
    uri: login.uri ?? "",
    folder: pathOf(account.folders, login.folderId),
    type: "login",
  });
  const sortedRows = () => account.logins.map(rowOf).sort((a, b) => a.title.localeCompare(b.title));
  core.answer("browse", () => ({
    canDocuments: true,
    homeVaultId: HOME_VAULT,
    folders: account.folders.map((f) => ({
      id: f.id,
      vaultId: f.vaultId ?? HOME_VAULT,
      name: f.name,
      kind: f.kind ?? "list",
      parentId: f.parentId,
      path: pathOf(account.folders, f.id),
      shared: false,
      canEdit: true,
    })),
    items: sortedRows(),
    online: true,
  }));
  core.answer("list", (args: Record<string, unknown>) => {
    const query = String(args.query ?? "").toLowerCase();
    // Filtered before the rows are built: the stand-in's own cost is not what a benchmark measures.
    const found = account.logins.filter((login) => login.title.toLowerCase().includes(query));
    return { matches: [], items: found.map(rowOf).sort((a, b) => a.title.localeCompare(b.title)), online: true };
  });
  core.answer("item", (args: Record<string, unknown>) => {
    const login = account.logins.find((l) => l.id === args.id);
    if (!login) throw new CoreFailure(404, "not_found");
    const fillOnly = login.fillOnly ?? false;
    const password = fillOnly ? null : (login.password ?? "");
    return {
      id: login.id,
      title: login.title || "(untitled)",
      type: "login",
      fillOnly,
      username: login.username ?? "",
      password,
      uris: login.uri ? [login.uri] : [],
      totp: login.totp ?? false,
      notes: "",
      fields: [
        ...(login.username ? [{ field: "username", label: "Username", secret: false }] : []),
        ...(password ? [{ field: "password", label: "Password", secret: true }] : []),
        ...(login.totp ? [{ field: "totp", label: "One-time code", secret: true }] : []),
      ],
      passkeys: [],
      shared: false,
      folderId: login.folderId,
      canEdit: true,
    };
  });
  core.answer("folders", () =>
    account.folders.filter((f) => (f.kind ?? "list") === "list").map((f) => ({ id: f.id, name: pathOf(account.folders, f.id), own: f.name, parentId: f.parentId })),
  );
  core.answer("itemMove", (args: Record<string, unknown>) => {
    const login = account.logins.find((l) => l.id === args.id);
    if (login) login.folderId = String(args.folderId);
    return args.id;
  });
  core.answer("copy", () => ({ clearsIn: 30 }));
  return account;
}
