// vaultTree: the vaults (without "Passwords"), their readable folders and the records in them
// (neither documents nor logins), for the Vault tab.
import { templateFor } from "../../items";
import { SHARED_UNIT } from "../../vault";
import { compareNumeric } from "../collation";
import type { DocumentServices } from "../services";
import { openSession } from "./session";

export interface TreeVault {
  id: string;
  name: string;
  kind: string;
  role: string | null;
  closed: boolean;
}

export interface TreeFolder {
  id: string;
  vaultId: string;
  name: string;
  kind: string;
  parentId: string | null;
  canEdit: boolean;
}

export interface TreeItem {
  id: string;
  folderId: string;
  type: string;
  title: string;
  sub: string;
}

export interface VaultTree {
  vaults: TreeVault[];
  folders: TreeFolder[];
  items: TreeItem[];
  online: boolean;
}

const SUB_FIELDS = ["username", "number", "name", "person"] as const;

export async function vaultTree(services: DocumentServices): Promise<VaultTree> {
  const { client } = await openSession(services);
  const vaults: TreeVault[] = client.vaults
    .filter((v) => v.error === undefined && v.name !== "Passwords")
    .map((v) => ({ id: v.id, name: v.name, kind: v.kind, role: v.role || null, closed: v.closed === true }))
    .sort((a, b) => compareNumeric(a.name, b.name));
  const readableFolders = client.folders.filter((f) => f.error === undefined);
  if (readableFolders.some((f) => f.vaultId === null)) {
    vaults.push({ id: SHARED_UNIT, name: "Shared with me", kind: "shared", role: null, closed: false });
  }
  const listed = new Set(vaults.map((v) => v.id));
  const folders: TreeFolder[] = readableFolders
    .filter((f) => listed.has(f.vaultId ?? SHARED_UNIT))
    .map((f) => ({
      id: f.id,
      vaultId: f.vaultId ?? SHARED_UNIT,
      name: f.name,
      kind: f.kind ?? "list",
      parentId: f.parentId ?? null,
      canEdit: f.access === "write",
    }))
    .sort((a, b) => compareNumeric(a.name, b.name));
  const folderIds = new Set(folders.map((f) => f.id));
  const items: TreeItem[] = client
    .items()
    .filter((i) => i.error === undefined && i.value.type !== "document" && i.value.type !== "login" && folderIds.has(i.folderId))
    .map((i) => {
      const fields = i.value.fields;
      // The second line is shown in the list as plain text, so a field the record's template keeps
      // secret (a card or account number) never becomes it.
      const secret = new Set(templateFor(i.value.type).fields.filter((f) => f.kind === "secret").map((f) => f.key));
      const sub =
        SUB_FIELDS.filter((key) => !secret.has(key))
          .map((key) => (Object.hasOwn(fields, key) ? fields[key]! : ""))
          .find((text) => text !== "") ?? "";
      return { id: i.id, folderId: i.folderId, type: i.value.type, title: i.value.title || "(untitled)", sub };
    })
    .sort((a, b) => compareNumeric(a.title, b.title));
  return { vaults, folders, items, online: client.online };
}
