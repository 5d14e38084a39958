// The stand-in's vault data: vaults with their members, folders, direct shares, items with versions,
// file records and sealed preferences, and per user a change log from which sync deltas are cut:
// which record keys changed at which sequence number, and the tombstones of what went away.
// Routes and test fixtures change the data only through this class, so the log never drifts.
import { createHmac } from "node:crypto";
import type { ServiceState } from "./state";

export type VaultRole = "owner" | "admin" | "member" | "viewer";
export type ShareAccess = "read" | "write" | "fill";

export interface VaultRow {
  id: string;
  encryptedName: string;
  keyVersion: number;
  locked: boolean;
  lockKdf?: unknown;
  lockedName?: string;
}

export interface Membership {
  vaultId: string;
  userId: string;
  role: VaultRole;
  // "personal" for the user's own vaults, "shared" for one shared with the user.
  kind: string;
  // Wrapped under the member's vault master key (personal) or sealed to the member's account key.
  keyWrapped: string;
}

export interface FolderRow {
  id: string;
  vaultId: string;
  parentId: string | null;
  keyVersion: number;
  wrappedFolderKey: string;
  encryptedName: string;
}

export interface ShareRow {
  folderId: string;
  userId: string;
  sealedFolderKey: string;
  access: ShareAccess;
  sharedBy: unknown;
}

export interface ItemRow {
  id: string;
  folderId: string;
  version: number;
  ciphertext: string;
  keyVersion: number;
}

export interface FileRow {
  id: string;
  folderId: string;
  [field: string]: unknown;
}

export interface Tombstone {
  kind: "member" | "share" | "folder" | "item" | "file";
  id: string;
}

interface UserLog {
  epoch: number;
  changes: Map<string, number>;
  tombstones: (Tombstone & { seq: number })[];
  prefsSeq: number;
}

export interface SyncAnswer {
  reset: boolean;
  vaults: Record<string, unknown>[];
  folders: Record<string, unknown>[];
  shared: Record<string, unknown>[];
  items: Record<string, unknown>[];
  files: Record<string, unknown>[];
  tombstones: Tombstone[];
  cursor: string;
  prefs: boolean;
}

export const FIRST_CURSOR = "0";

export class VaultData {
  readonly vaults = new Map<string, VaultRow>();
  // vault id -> user id -> membership
  readonly members = new Map<string, Map<string, Membership>>();
  readonly folders = new Map<string, FolderRow>();
  // folder id -> user id -> share
  readonly shares = new Map<string, Map<string, ShareRow>>();
  readonly items = new Map<string, ItemRow>();
  readonly files = new Map<string, FileRow>();
  readonly prefs = new Map<string, string>();
  private readonly logs = new Map<string, UserLog>();
  private seq = 0;

  constructor(private readonly secret: Uint8Array) {}

  // ---- who sees what

  membership(vaultId: string, userId: string): Membership | undefined {
    return this.members.get(vaultId)?.get(userId);
  }

  share(folderId: string, userId: string): ShareRow | undefined {
    return this.shares.get(folderId)?.get(userId);
  }

  vaultAudience(vaultId: string): string[] {
    return [...(this.members.get(vaultId)?.keys() ?? [])];
  }

  folderAudience(folderId: string): string[] {
    const folder = this.folders.get(folderId);
    const users = new Set(folder ? this.vaultAudience(folder.vaultId) : []);
    for (const userId of this.shares.get(folderId)?.keys() ?? []) users.add(userId);
    return [...users];
  }

  canSeeFolder(folderId: string, userId: string): boolean {
    const folder = this.folders.get(folderId);
    return !!folder && (!!this.membership(folder.vaultId, userId) || !!this.share(folderId, userId));
  }

  // Writing items: a member who is not a viewer, or a share with write or fill access.
  canWriteFolder(folderId: string, userId: string): boolean {
    const folder = this.folders.get(folderId);
    if (!folder) return false;
    const member = this.membership(folder.vaultId, userId);
    if (member && member.role !== "viewer") return true;
    const share = this.share(folderId, userId);
    return !!share && share.access !== "read";
  }

  // Managing folders: the vault's owner or an admin.
  canManageVault(vaultId: string, userId: string): boolean {
    const role = this.membership(vaultId, userId)?.role;
    return role === "owner" || role === "admin";
  }

  // ---- the change log

  private log(userId: string): UserLog {
    let log = this.logs.get(userId);
    if (!log) {
      log = { epoch: 1, changes: new Map(), tombstones: [], prefsSeq: 0 };
      this.logs.set(userId, log);
    }
    return log;
  }

  private changed(userIds: Iterable<string>, key: string): void {
    const seq = ++this.seq;
    for (const userId of userIds) this.log(userId).changes.set(key, seq);
  }

  private gone(userIds: Iterable<string>, key: string, tombstone: Tombstone): void {
    const seq = ++this.seq;
    for (const userId of userIds) {
      const log = this.log(userId);
      log.changes.delete(key);
      log.tombstones.push({ ...tombstone, seq });
    }
  }

  // ---- changes

  addVault(row: VaultRow, owner: Omit<Membership, "vaultId">): void {
    if (this.vaults.has(row.id)) throw new Error(`vault ${row.id} exists`);
    this.vaults.set(row.id, row);
    this.members.set(row.id, new Map());
    this.addMember({ ...owner, vaultId: row.id });
  }

  addMember(member: Membership): void {
    const members = this.members.get(member.vaultId);
    if (!members) throw new Error(`no vault ${member.vaultId}`);
    members.set(member.userId, member);
    this.changed([member.userId], `vault:${member.vaultId}`);
    for (const folder of this.foldersOf(member.vaultId)) this.announceFolder(folder, [member.userId]);
  }

  removeMember(vaultId: string, userId: string): void {
    const members = this.members.get(vaultId);
    if (!members?.delete(userId)) throw new Error(`${userId} is not a member of ${vaultId}`);
    // The member's client forgets the vault, its folders and their contents from the one tombstone.
    this.gone([userId], `vault:${vaultId}`, { kind: "member", id: vaultId });
    const log = this.log(userId);
    for (const folder of this.foldersOf(vaultId)) {
      if (this.share(folder.id, userId)) continue;
      log.changes.delete(`folder:${folder.id}`);
      for (const key of this.contentKeys(folder.id)) log.changes.delete(key);
    }
  }

  addFolder(row: FolderRow): void {
    if (this.folders.has(row.id)) throw new Error(`folder ${row.id} exists`);
    this.folders.set(row.id, row);
    this.changed(this.vaultAudience(row.vaultId), `folder:${row.id}`);
  }

  renameFolder(folderId: string, encryptedName: string): void {
    const folder = this.folders.get(folderId)!;
    folder.encryptedName = encryptedName;
    this.changed(this.vaultAudience(folder.vaultId), `folder:${folderId}`);
    for (const userId of this.shares.get(folderId)?.keys() ?? []) this.changed([userId], `shared:${folderId}`);
  }

  // A new folder key: the folder's items must be written again under it (stale_key until then).
  rotateFolderKey(folderId: string, wrappedFolderKey: string, encryptedName: string, sealedForShares: Record<string, string> = {}): void {
    const folder = this.folders.get(folderId)!;
    folder.keyVersion += 1;
    folder.wrappedFolderKey = wrappedFolderKey;
    folder.encryptedName = encryptedName;
    this.changed(this.vaultAudience(folder.vaultId), `folder:${folderId}`);
    for (const [userId, share] of this.shares.get(folderId) ?? []) {
      share.sealedFolderKey = sealedForShares[userId] ?? share.sealedFolderKey;
      this.changed([userId], `shared:${folderId}`);
    }
  }

  // Deletes the folder, its sub-folders and everything in them.
  deleteFolder(folderId: string): void {
    const folder = this.folders.get(folderId);
    if (!folder) return;
    for (const child of [...this.folders.values()].filter((f) => f.parentId === folderId)) this.deleteFolder(child.id);
    for (const userId of this.shares.get(folderId)?.keys() ?? []) this.withdrawShare(folderId, userId);
    const audience = this.vaultAudience(folder.vaultId);
    // Clients drop a vanished folder's contents themselves; the log only forgets their changes.
    const contents = this.contentKeys(folderId);
    for (const userId of audience) {
      const log = this.log(userId);
      for (const key of contents) log.changes.delete(key);
    }
    for (const item of [...this.items.values()].filter((i) => i.folderId === folderId)) this.items.delete(item.id);
    for (const file of [...this.files.values()].filter((f) => f.folderId === folderId)) this.files.delete(file.id);
    this.folders.delete(folderId);
    this.gone(audience, `folder:${folderId}`, { kind: "folder", id: folderId });
  }

  shareFolder(share: ShareRow): void {
    const folder = this.folders.get(share.folderId);
    if (!folder) throw new Error(`no folder ${share.folderId}`);
    let shares = this.shares.get(share.folderId);
    if (!shares) this.shares.set(share.folderId, (shares = new Map()));
    shares.set(share.userId, share);
    this.changed([share.userId], `shared:${share.folderId}`);
    this.announceContents(share.folderId, [share.userId]);
  }

  withdrawShare(folderId: string, userId: string): void {
    if (!this.shares.get(folderId)?.delete(userId)) throw new Error(`${folderId} is not shared with ${userId}`);
    this.gone([userId], `shared:${folderId}`, { kind: "share", id: folderId });
    const folder = this.folders.get(folderId);
    if (folder && this.membership(folder.vaultId, userId)) return;
    const log = this.log(userId);
    for (const key of this.contentKeys(folderId)) log.changes.delete(key);
  }

  putItem(row: ItemRow): void {
    const before = this.items.get(row.id);
    this.items.set(row.id, row);
    const audience = new Set(this.folderAudience(row.folderId));
    if (before && before.folderId !== row.folderId) {
      const left = this.folderAudience(before.folderId).filter((u) => !audience.has(u));
      if (left.length > 0) this.gone(left, `item:${row.id}`, { kind: "item", id: row.id });
    }
    this.changed(audience, `item:${row.id}`);
  }

  deleteItem(itemId: string): void {
    const item = this.items.get(itemId);
    if (!item) return;
    this.items.delete(itemId);
    this.gone(this.folderAudience(item.folderId), `item:${itemId}`, { kind: "item", id: itemId });
  }

  putFile(row: FileRow): void {
    this.files.set(row.id, row);
    this.changed(this.folderAudience(row.folderId), `file:${row.id}`);
  }

  deleteFile(fileId: string): void {
    const file = this.files.get(fileId);
    if (!file) return;
    this.files.delete(fileId);
    this.gone(this.folderAudience(file.folderId), `file:${fileId}`, { kind: "file", id: fileId });
  }

  setPrefs(userId: string, sealedPrefs: string): void {
    this.prefs.set(userId, sealedPrefs);
    this.log(userId).prefsSeq = ++this.seq;
  }

  // The user's next pull starts over: every cursor issued before answers a reset.
  forceReset(userId: string): void {
    const log = this.log(userId);
    log.epoch += 1;
    log.changes.clear();
    log.tombstones = [];
  }

  // ---- sync deltas

  private foldersOf(vaultId: string): FolderRow[] {
    return [...this.folders.values()].filter((f) => f.vaultId === vaultId);
  }

  private contentKeys(folderId: string): string[] {
    const keys: string[] = [];
    for (const item of this.items.values()) if (item.folderId === folderId) keys.push(`item:${item.id}`);
    for (const file of this.files.values()) if (file.folderId === folderId) keys.push(`file:${file.id}`);
    return keys;
  }

  private announceFolder(folder: FolderRow, userIds: string[]): void {
    this.changed(userIds, `folder:${folder.id}`);
    this.announceContents(folder.id, userIds);
  }

  private announceContents(folderId: string, userIds: string[]): void {
    for (const key of this.contentKeys(folderId)) this.changed(userIds, key);
  }

  private tag(userId: string, epoch: number, seq: number): string {
    return createHmac("sha256", this.secret).update(`${userId}|${epoch}|${seq}`).digest("base64url").slice(0, 10);
  }

  // Opaque to clients, and deliberately full of characters that a query must have encoded.
  cursorFor(userId: string): string {
    const epoch = this.log(userId).epoch;
    return `c${epoch}+${this.seq}&${this.tag(userId, epoch, this.seq)}/=`;
  }

  // The sequence number a cursor stands for, "reset" for one of an earlier epoch, undefined when it is not ours.
  readCursor(userId: string, cursor: string): number | "reset" | undefined {
    if (cursor === FIRST_CURSOR) return "reset";
    const match = /^c(\d+)\+(\d+)&([A-Za-z0-9_-]{10})\/=$/.exec(cursor);
    if (!match) return undefined;
    const epoch = Number(match[1]);
    const seq = Number(match[2]);
    if (match[3] !== this.tag(userId, epoch, seq) || seq > this.seq) return undefined;
    return epoch === this.log(userId).epoch ? seq : "reset";
  }

  private vaultRecord(vaultId: string, userId: string): Record<string, unknown> | undefined {
    const vault = this.vaults.get(vaultId);
    const member = this.membership(vaultId, userId);
    if (!vault || !member) return undefined;
    return {
      id: vault.id,
      kind: member.kind,
      role: member.role,
      keyVersion: vault.keyVersion,
      encryptedName: vault.encryptedName,
      keyWrapped: member.keyWrapped,
      locked: vault.locked,
      ...(vault.lockKdf === undefined ? {} : { lockKdf: vault.lockKdf }),
      ...(vault.lockedName === undefined ? {} : { lockedName: vault.lockedName }),
    };
  }

  private folderRecord(folderId: string, userId: string): Record<string, unknown> | undefined {
    const folder = this.folders.get(folderId);
    if (!folder || !this.membership(folder.vaultId, userId)) return undefined;
    const { id, vaultId, parentId, keyVersion, wrappedFolderKey, encryptedName } = folder;
    return { id, vaultId, parentId, keyVersion, wrappedFolderKey, encryptedName };
  }

  private sharedRecord(folderId: string, userId: string): Record<string, unknown> | undefined {
    const folder = this.folders.get(folderId);
    const share = this.share(folderId, userId);
    if (!folder || !share) return undefined;
    return {
      folderId,
      keyVersion: folder.keyVersion,
      parentId: null,
      sealedFolderKey: share.sealedFolderKey,
      encryptedName: folder.encryptedName,
      access: share.access,
      sharedBy: share.sharedBy,
    };
  }

  itemRecord(item: ItemRow): Record<string, unknown> {
    return { id: item.id, folderId: item.folderId, version: item.version, ciphertext: item.ciphertext };
  }

  private record(key: string, userId: string): [keyof SyncAnswer, Record<string, unknown>] | undefined {
    const colon = key.indexOf(":");
    const kind = key.slice(0, colon);
    const id = key.slice(colon + 1);
    const visible = (list: keyof SyncAnswer, record: Record<string, unknown> | undefined) =>
      record ? ([list, record] as [keyof SyncAnswer, Record<string, unknown>]) : undefined;
    switch (kind) {
      case "vault":
        return visible("vaults", this.vaultRecord(id, userId));
      case "folder":
        return visible("folders", this.folderRecord(id, userId));
      case "shared":
        return visible("shared", this.sharedRecord(id, userId));
      case "item": {
        const item = this.items.get(id);
        return visible("items", item && this.canSeeFolder(item.folderId, userId) ? this.itemRecord(item) : undefined);
      }
      case "file": {
        const file = this.files.get(id);
        return visible("files", file && this.canSeeFolder(file.folderId, userId) ? { ...file } : undefined);
      }
    }
    return undefined;
  }

  private everyKey(userId: string): string[] {
    const keys: string[] = [];
    for (const vaultId of this.vaults.keys()) if (this.membership(vaultId, userId)) keys.push(`vault:${vaultId}`);
    const seen = new Set<string>();
    for (const folder of this.folders.values()) {
      const member = !!this.membership(folder.vaultId, userId);
      const shared = !!this.share(folder.id, userId);
      if (member) keys.push(`folder:${folder.id}`);
      if (shared) keys.push(`shared:${folder.id}`);
      if (member || shared) seen.add(folder.id);
    }
    for (const item of this.items.values()) if (seen.has(item.folderId)) keys.push(`item:${item.id}`);
    for (const file of this.files.values()) if (seen.has(file.folderId)) keys.push(`file:${file.id}`);
    return keys;
  }

  // What changed for the user since the cursor; a first pull or a cursor of an earlier epoch starts over.
  delta(userId: string, since: number | "reset"): SyncAnswer {
    const log = this.log(userId);
    const answer: SyncAnswer = {
      reset: since === "reset",
      vaults: [],
      folders: [],
      shared: [],
      items: [],
      files: [],
      tombstones: [],
      cursor: this.cursorFor(userId),
      prefs: false,
    };
    const keys =
      since === "reset"
        ? this.everyKey(userId)
        : [...log.changes].filter(([, seq]) => seq > since).sort((a, b) => a[1] - b[1]).map(([key]) => key);
    for (const key of keys) {
      const found = this.record(key, userId);
      if (found) (answer[found[0]] as Record<string, unknown>[]).push(found[1]);
    }
    if (since === "reset") {
      answer.prefs = this.prefs.has(userId);
    } else {
      answer.tombstones = log.tombstones.filter((t) => t.seq > since).map(({ kind, id }) => ({ kind, id }));
      answer.prefs = log.prefsSeq > since;
    }
    return answer;
  }
}

const EXTENSION = "vault-data";

/** The stand-in's vault data, made on first use. */
export function vaultData(state: ServiceState): VaultData {
  let data = state.extensions.get(EXTENSION) as VaultData | undefined;
  if (!data) {
    data = new VaultData(state.secret);
    state.extensions.set(EXTENSION, data);
  }
  return data;
}
