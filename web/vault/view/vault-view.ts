// The decrypting vault view: the vaults with their names and keys, the folders with theirs and the
// items with their values, built in full from the encrypted cache for a set of open units. Closed
// units give their names but no keys, folders or items. Nothing fails as a whole: a record that
// cannot be read becomes an entry marked "unreadable", so it can be shown and skipped.
import {
  decryptJson,
  jsonOpener,
  type BoxKeyPair,
  openSealed,
  decryptName,
  openFolderRecord,
  openSharedKey,
  unwrapVaultKey,
  validKeep,
  type FolderKind,
  type FolderRecordKeys,
} from "../../crypto";
import { isJsonObject, ownField } from "../../json";
import { normaliseItem, type AnyItemValue } from "../../items";
import { deepFreeze } from "../store/deep-freeze";
import { NO_MEMO, type DecryptMemo } from "../store/decrypt-memo";
import type { EncryptedCache } from "../store/encrypted-cache";
import { FOLDER_PREFIX, ITEM_PREFIX, SHARED_PREFIX, VAULT_PREFIX } from "../store/record-keys";
import type { ShareAccess } from "../sync/sync-records";
import type { Unit } from "../units/unit-locks";

/** The id of the pseudo-unit of folders shared directly with the user ("Shared with me"). */
export const SHARED_UNIT = "shared";

export type Unreadable = "unreadable";

export interface OpenVault {
  id: string;
  kind: string;
  role: string;
  keyVersion: number;
  /** Empty when unreadable. */
  name: string;
  /** Null when the unit is closed or the key cannot be read. */
  key: Uint8Array | null;
  locked?: true;
  closed?: true;
  error?: Unreadable;
}

export interface OpenFolder {
  id: string;
  /** Null for a folder shared directly with the user. */
  vaultId: string | null;
  parentId: string | null;
  name: string;
  /** Absent on an unreadable folder, as is `keep`. */
  kind?: FolderKind;
  keep?: number;
  key: Uint8Array | null;
  keyVersion: number;
  access: ShareAccess;
  via: "vault" | "share";
  sharedBy?: unknown;
  error?: Unreadable;
}

export interface VaultItem {
  id: string;
  folderId: string;
  version: number;
  value: AnyItemValue;
  error?: Unreadable;
  /** Set by the vault client on items that come from the outbox. */
  pending?: true;
}

export interface VaultView {
  vaults: Map<string, OpenVault>;
  folders: Map<string, OpenFolder>;
  items: Map<string, VaultItem>;
  /** The vaults in the cache's key order, then "shared" when there are direct shares. */
  units: Unit[];
}

export interface VaultViewOptions {
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
  /** The open unit ids; absent means every unit counts as open. */
  open?: ReadonlySet<string>;
  /** Keys of own-password vaults opened with their passwords, by unit id. */
  vaultKeys?: ReadonlyMap<string, Uint8Array>;
  /** Decryptions kept between builds of one unlock; none by default. */
  memo?: DecryptMemo;
  /** False leaves the items out (a build that only needs units or folders). */
  items?: boolean;
}

/** The record kinds a view is built from: while none of them changes, a build gives the same view. */
export const VIEW_PREFIXES = [VAULT_PREFIX, FOLDER_PREFIX, SHARED_PREFIX, ITEM_PREFIX] as const;

/** The value of an item that cannot be read: an empty item. */
export const UNREADABLE_VALUE: AnyItemValue = deepFreeze(normaliseItem({}));

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const whole = (value: unknown): number => (typeof value === "number" && Number.isSafeInteger(value) ? value : 0);
const parentOf = (record: unknown): string | null => {
  const parent = ownField(record, "parentId");
  return typeof parent === "string" ? parent : null;
};

// Undefined for any failure: every record that cannot be read is shown as unreadable.
async function attempt<T>(work: () => Promise<T>): Promise<T | undefined> {
  try {
    return await work();
  } catch {
    return undefined;
  }
}

interface Build {
  cache: EncryptedCache;
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
  isOpen: (unitId: string) => boolean;
  vaultKeys: ReadonlyMap<string, Uint8Array>;
  memo: DecryptMemo;
}

async function ownPasswordVault(b: Build, id: string, record: unknown, base: Omit<OpenVault, "name" | "key">): Promise<OpenVault> {
  const key = b.vaultKeys.get(id);
  const closed = !key || !b.isOpen(id);
  // Closed, the name comes from the copy kept under the vault master key.
  const name = closed
    ? await attempt(() =>
        b.memo.once(b.vmk, `lockedName:${id}`, text(ownField(record, "lockedName")), () =>
          decryptName(b.vmk, id, ownField(record, "lockedName") as string),
        ),
      )
    : await attempt(() =>
        b.memo.once(key, `name:${id}`, text(ownField(record, "encryptedName")), () =>
          decryptName(key, id, ownField(record, "encryptedName") as string),
        ),
      );
  const vault: OpenVault = { ...base, name: name ?? "", key: closed || name === undefined ? null : key, locked: true };
  if (closed) vault.closed = true;
  if (name === undefined) vault.error = "unreadable";
  return vault;
}

async function ordinaryVault(b: Build, id: string, record: unknown, base: Omit<OpenVault, "name" | "key">): Promise<OpenVault> {
  const wrapped = ownField(record, "keyWrapped");
  const owner: object = base.kind === "personal" ? b.vmk : b.keyPair;
  // The key is opened for a closed vault too, to read its name; only an open vault keeps it.
  const key = await attempt(() =>
    b.memo.once(owner, `vault:${id}`, text(wrapped), () =>
      base.kind === "personal" ? unwrapVaultKey(wrapped as string, b.vmk) : openSharedKey(wrapped as string, b.keyPair),
    ),
  );
  const name =
    key &&
    (await attempt(() =>
      b.memo.once(key, `name:${id}`, text(ownField(record, "encryptedName")), () =>
        decryptName(key, id, ownField(record, "encryptedName") as string),
      ),
    ));
  const readable = key !== undefined && name !== undefined;
  const closed = !b.isOpen(id);
  const vault: OpenVault = { ...base, name: readable ? name : "", key: readable && !closed ? key : null };
  if (closed) vault.closed = true;
  if (!readable) vault.error = "unreadable";
  return vault;
}

async function readVaults(b: Build): Promise<{ vaults: Map<string, OpenVault>; units: Unit[] }> {
  const vaults = new Map<string, OpenVault>();
  const units: Unit[] = [];
  for (const [recordKey, record] of await b.cache.list(VAULT_PREFIX)) {
    const id = recordKey.slice(VAULT_PREFIX.length);
    const base = {
      id,
      kind: text(ownField(record, "kind")),
      role: text(ownField(record, "role")),
      keyVersion: whole(ownField(record, "keyVersion")),
    };
    const vault =
      ownField(record, "locked") === true ? await ownPasswordVault(b, id, record, base) : await ordinaryVault(b, id, record, base);
    vaults.set(id, vault);
    const unit: Unit = { id, kind: base.kind, role: base.role, closed: vault.closed === true };
    if (vault.locked) unit.locked = true;
    units.push(unit);
  }
  return { vaults, units };
}

function unreadableFolder(id: string, vaultId: string | null, record: unknown, access: ShareAccess, via: "vault" | "share"): OpenFolder {
  return {
    id,
    vaultId,
    parentId: parentOf(record),
    name: "",
    key: null,
    keyVersion: whole(ownField(record, "keyVersion")),
    access,
    via,
    error: "unreadable",
  };
}

async function readVaultFolders(b: Build, vaults: Map<string, OpenVault>, folders: Map<string, OpenFolder>, reachable: Set<string>): Promise<void> {
  for (const [recordKey, record] of await b.cache.list(FOLDER_PREFIX)) {
    const id = recordKey.slice(FOLDER_PREFIX.length);
    const vaultId = ownField(record, "vaultId");
    const vault = typeof vaultId === "string" ? vaults.get(vaultId) : undefined;
    if (vault) reachable.add(id);
    if (vault?.closed) continue;
    const vaultKey = vault?.key;
    const opened =
      vaultKey &&
      (await attempt(() =>
        b.memo.once(
          vaultKey,
          `folder:${id}`,
          `${text(ownField(record, "wrappedFolderKey"))}\n${text(ownField(record, "encryptedName"))}`,
          () => openFolderRecord(vaultKey, id, record as FolderRecordKeys),
        ),
      ));
    const owner = typeof vaultId === "string" ? vaultId : null;
    if (!opened) {
      folders.set(id, unreadableFolder(id, owner, record, "write", "vault"));
      continue;
    }
    const folder: OpenFolder = {
      id,
      vaultId: owner,
      parentId: parentOf(record),
      name: opened.name,
      kind: opened.kind,
      key: opened.folderKey,
      keyVersion: whole(ownField(record, "keyVersion")),
      access: "write",
      via: "vault",
    };
    if (opened.keep !== undefined) folder.keep = opened.keep;
    folders.set(id, folder);
  }
}

async function openShare(b: Build, folderId: string, record: unknown): Promise<{ key: Uint8Array; name: unknown } | undefined> {
  const sealed = ownField(record, "sealedFolderKey");
  const encryptedName = ownField(record, "encryptedName");
  return attempt(() =>
    b.memo.once(b.keyPair, `shared:${folderId}`, `${text(sealed)}\n${text(encryptedName)}`, async () => {
      const key = await openSealed(sealed, b.keyPair);
      return { key, name: await decryptJson(key, folderId, encryptedName) };
    }),
  );
}

const ACCESS: readonly ShareAccess[] = ["read", "write", "fill"];

async function readSharedFolders(b: Build, folders: Map<string, OpenFolder>, reachable: Set<string>): Promise<void> {
  for (const [recordKey, record] of await b.cache.list(SHARED_PREFIX)) {
    const folderId = recordKey.slice(SHARED_PREFIX.length);
    if (reachable.has(folderId)) continue;
    const given = ownField(record, "access");
    // An access this client does not know is taken as the narrowest.
    const access = ACCESS.includes(given as ShareAccess) ? (given as ShareAccess) : "read";
    const sharedBy = ownField(record, "sharedBy");
    const opened = await openShare(b, folderId, record);
    const name = ownField(opened?.name, "name");
    if (!opened || !isJsonObject(opened.name) || typeof name !== "string") {
      folders.set(folderId, { ...unreadableFolder(folderId, null, record, access, "share"), sharedBy });
      continue;
    }
    const folder: OpenFolder = {
      id: folderId,
      vaultId: null,
      parentId: parentOf(record),
      name,
      kind: ownField(opened.name, "kind") === "folder" ? "folder" : "list",
      key: opened.key,
      keyVersion: whole(ownField(record, "keyVersion")),
      access,
      via: "share",
      sharedBy,
    };
    const keep = validKeep(ownField(opened.name, "keep"));
    if (keep !== undefined) folder.keep = keep;
    folders.set(folderId, folder);
  }
}

async function readItems(b: Build, folders: Map<string, OpenFolder>): Promise<Map<string, VaultItem>> {
  const items = new Map<string, VaultItem>();
  // With no folder to show, no item can be shown: the units-only build reads none.
  if (folders.size === 0) return items;
  const records = await b.cache.list(ITEM_PREFIX);
  // Opened synchronously, all in this turn: thousands of items must not each wait a turn.
  const open = await jsonOpener();
  for (const [recordKey, record] of records) {
    const folderId = ownField(record, "folderId");
    const folder = typeof folderId === "string" ? folders.get(folderId) : undefined;
    if (!folder) continue;
    const id = recordKey.slice(ITEM_PREFIX.length);
    const version = whole(ownField(record, "version"));
    const ciphertext = ownField(record, "ciphertext");
    const key = folder.key;
    let value: AnyItemValue | undefined;
    if (key && typeof ciphertext === "string") {
      try {
        value = b.memo.now(key, id, ciphertext, () => deepFreeze(normaliseItem(open(key, id, ciphertext))));
      } catch {
        // Shown as unreadable, as every record that cannot be read.
      }
    }
    items.set(
      id,
      value ? { id, folderId: folder.id, version, value } : { id, folderId: folder.id, version, value: UNREADABLE_VALUE, error: "unreadable" },
    );
  }
  return items;
}

/** Builds the view from the cache for the given open units. A failure of the cache itself passes on. */
export async function openVaultView(cache: EncryptedCache, options: VaultViewOptions): Promise<VaultView> {
  const open = options.open;
  const b: Build = {
    cache,
    vmk: options.vmk,
    keyPair: options.keyPair,
    isOpen: (unitId) => open === undefined || open.has(unitId),
    vaultKeys: options.vaultKeys ?? new Map(),
    memo: options.memo ?? NO_MEMO,
  };
  const { vaults, units } = await readVaults(b);
  const folders = new Map<string, OpenFolder>();
  const reachable = new Set<string>();
  await readVaultFolders(b, vaults, folders, reachable);
  if ((await cache.keys(SHARED_PREFIX)).length > 0) {
    const closed = !b.isOpen(SHARED_UNIT);
    units.push({ id: SHARED_UNIT, kind: "group", closed });
    if (!closed) await readSharedFolders(b, folders, reachable);
  }
  const items = options.items === false ? new Map<string, VaultItem>() : await readItems(b, folders);
  return { vaults, folders, items, units };
}

/** Whether a folder is shared: it came by a direct share, or its vault is a shared vault. */
export function isSharedFolder(
  client: { readonly folders: readonly OpenFolder[]; readonly vaults: readonly OpenVault[] },
  folderId: string,
): boolean {
  const folder = client.folders.find((f) => f.id === folderId);
  if (!folder) return false;
  if (folder.via === "share") return true;
  return client.vaults.find((v) => v.id === folder.vaultId)?.kind === "shared";
}
