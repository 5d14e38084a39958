// A small Vault-tab account for the stand-in core: vaults, their unit rows, folders and records,
// and answers for the messages of the Vault tab, its menus and its record view and form.
import type { RecordDetail, TreeFolder, TreeVault, UnitRow, VaultTree } from "../../../web/ui";
import { CoreFailure, type StandInCore } from "./standin-core";

export interface VaultAccount {
  vaults: TreeVault[];
  units: UnitRow[];
  folders: TreeFolder[];
  records: RecordDetail[];
}

export function vault(id: string, name: string, over: Partial<TreeVault> = {}): TreeVault {
  return { id, name, kind: "personal", role: null, closed: false, ...over };
}

export function unit(id: string, name: string, over: Partial<UnitRow> = {}): UnitRow {
  return { id, name, closed: false, locked: false, art: "vault-01-steel-blue", lockMinutes: 15, openOnUnlock: true, ...over };
}

export function treeFolder(id: string, vaultId: string, name: string, over: Partial<TreeFolder> = {}): TreeFolder {
  return { id, vaultId, name, kind: "list", parentId: null, canEdit: true, ...over };
}

export function record(id: string, folderId: string, title: string, over: Partial<RecordDetail> = {}): RecordDetail {
  return {
    id,
    folderId,
    type: "note",
    typeLabel: "Note",
    title,
    fields: [{ key: "notes", label: "Notes", kind: "multiline", value: "" }],
    custom: [],
    uris: [],
    totp: false,
    attachments: [],
    expiry: null,
    newer: false,
    canEdit: true,
    ...over,
  };
}

/** A 2×2 picture, whatever file is asked for. */
export const TINY_PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4YWMDRAwQCgAlPgUBdJmUYAAAAABJRU5ErkJggg==";

const SUB_KEYS = ["username", "number", "name", "person"];

export function treeOf(account: VaultAccount): VaultTree {
  return {
    vaults: account.vaults,
    folders: account.folders,
    items: account.records.map((r) => ({
      id: r.id,
      folderId: r.folderId,
      type: r.type,
      title: r.title || "(untitled)",
      // As the core does: the first non-empty of the keys, never a secret field.
      sub: SUB_KEYS.map((key) => r.fields.find((f) => f.key === key && f.kind !== "secret")?.value ?? "").find((v) => v !== "") ?? "",
    })),
    online: true,
  };
}

/** Scripts the Vault tab's messages over the account (changed in place by saves and folder creation). */
export function scriptVault(core: StandInCore, account: VaultAccount): VaultAccount {
  core.answer("vaultTree", () => treeOf(account));
  core.answer("units", () => account.units);
  core.answer("vaultItem", (args: Record<string, unknown>) => {
    const found = account.records.find((r) => r.id === args.id);
    if (!found) throw new CoreFailure(404, "not_found");
    return found;
  });
  core.answer("vaultCopy", () => ({ clearsIn: 30 }));
  core.answer("code", () => ({ code: "492039", remaining: 17, period: 30 }));
  core.answer("vaultFile", (args: Record<string, unknown>) => {
    const attachment = account.records.find((r) => r.id === args.id)?.attachments.find((a) => a.fileId === args.fileId);
    if (!attachment) throw new CoreFailure(404, "not_found");
    return { name: attachment.name, type: attachment.type, size: attachment.size, data: TINY_PNG };
  });
  core.answer("vaultFolderCreate", (args: Record<string, unknown>) => {
    const parent = account.folders.find((f) => f.id === args.parentId);
    const id = `made-${account.folders.length}`;
    account.folders.push(
      treeFolder(id, parent?.vaultId ?? String(args.vaultId), String(args.name).trim(), { kind: args.kind === "folder" ? "folder" : "list", parentId: parent?.id ?? null }),
    );
    return { id };
  });
  core.answer("closeUnit", (args: Record<string, unknown>) => {
    for (const row of account.units) if (row.id === args.unitId) row.closed = true;
    for (const v of account.vaults) if (v.id === args.unitId) v.closed = true;
    return account.units;
  });
  core.answer("vaultArt", (args: Record<string, unknown>) => {
    for (const row of account.units) if (row.id === args.unitId) row.art = args.key === "" ? "vault-01-steel-blue" : String(args.key);
    return account.units;
  });
  core.answer("lockPrefs", () => ({
    defaultMinutes: 15,
    units: account.units.map((row) => ({ id: row.id, name: row.name, lockMinutes: row.lockMinutes, openOnUnlock: row.openOnUnlock, locked: row.locked })),
  }));
  return account;
}

/** A family vault with nested lists, a file folder and records of several kinds; a locked work vault. */
export function sampleVaults(): VaultAccount {
  return {
    vaults: [
      vault("codes", "Codes"),
      vault("family", "Family"),
      vault("old", "Old archive", { closed: true }),
      vault("shared", "Shared with me", { kind: "shared" }),
      vault("work", "Work", { closed: true }),
    ],
    units: [
      unit("passwords", "Passwords"),
      unit("codes", "Codes"),
      unit("family", "Family", { art: "vault-13-family-house-safe" }),
      unit("shared", ""),
      unit("work", "Work", { closed: true, art: "vault-09-business-briefcase" }),
    ],
    folders: [
      treeFolder("home", "family", "Home"),
      treeFolder("money", "family", "Money", { parentId: "home" }),
      treeFolder("cards", "family", "Cards", { parentId: "money" }),
      treeFolder("scans", "family", "Scans", { kind: "folder" }),
      treeFolder("wills", "family", "Wills", { canEdit: false }),
      treeFolder("w-list", "work", "Projects"),
    ],
    records: [
      record("boiler", "home", "Boiler manual", { fields: [{ key: "notes", label: "Notes", kind: "multiline", value: "Service in May\nCall Bob" }] }),
      record("savings", "money", "Savings account", {
        type: "bank",
        typeLabel: "Bank account",
        fields: [
          { key: "bank", label: "Bank", kind: "text", value: "First Bank" },
          { key: "holder", label: "Account holder", kind: "text", value: "Ada" },
          { key: "number", label: "Account number", kind: "secret", value: "ACCT-SECRET-4471" },
          { key: "branch", label: "Branch code", kind: "text", value: "" },
          { key: "accountType", label: "Account type", kind: "text", value: "Savings" },
          { key: "notes", label: "Notes", kind: "multiline", value: "" },
        ],
        custom: [
          { name: "Door code", value: "", hidden: true },
          { name: "Online PIN", value: "PIN-SECRET-9083", hidden: true },
          { name: "Branch phone", value: "0800 123", hidden: false },
        ],
        uris: ["https://bank.example/login", "ftp://files.example"],
        totp: true,
        attachments: [
          { fileId: "f-png", name: "card-front.png", type: "image/png", size: 70 },
          { fileId: "f-svg", name: "logo.svg", type: "image/svg+xml", size: 200 },
          { fileId: "f-jpg", name: "scan.jpg", type: "image/jpg", size: 300 },
        ],
      }),
      record("visa", "cards", "Visa", {
        type: "card",
        typeLabel: "Card",
        fields: [
          { key: "holder", label: "Name on card", kind: "text", value: "Ada L" },
          { key: "number", label: "Card number", kind: "secret", value: "4111" },
        ],
      }),
      record("notes-only", "money", "Tax papers", {
        type: "bank",
        typeLabel: "Bank account",
        fields: [
          { key: "bank", label: "Bank", kind: "text", value: "" },
          { key: "holder", label: "Account holder", kind: "text", value: "" },
          { key: "number", label: "Account number", kind: "secret", value: "" },
          { key: "notes", label: "Notes", kind: "multiline", value: "In the blue box" },
        ],
      }),
      record("wallet", "home", "Cold wallet", {
        type: "crypto",
        typeLabel: "Crypto wallet",
        fields: [
          { key: "wallet", label: "Wallet", kind: "text", value: "Trezor" },
          { key: "where", label: "Where the wallet or device is", kind: "text", value: "Safe" },
          { key: "phrase", label: "Recovery phrase", kind: "secret", value: "PHRASE-SECRET-apple-brick" },
          { key: "notes", label: "Notes", kind: "multiline", value: "" },
        ],
      }),
      record("future", "home", "From the future", { newer: true, canEdit: false }),
      record("passport", "wills", "Grandma's passport", {
        type: "identity",
        typeLabel: "Identity document",
        fields: [{ key: "person", label: "Whose", kind: "text", value: "Grandma" }],
        canEdit: false,
      }),
    ],
  };
}
