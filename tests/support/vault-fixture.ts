// Test fixtures: cache records of vaults, folders, direct shares and items, made with the client's own
// cryptography, as a sync pull would have stored them. Used by the tests of the view and the client.
import {
  encryptJson,
  newFolderKeys,
  newVaultKey,
  type FolderKind,
  newBoxKeyPair,
  randomKey,
  type BoxKeyPair,
  sealTo,
  wrapWithKey,
} from "../../web/crypto";
import { type CacheWrite, type EncryptedCache, folderKey, itemKey, sharedKey, vaultKey } from "../../web/vault";

export interface TestAccount {
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
}

export interface Keyed {
  id: string;
  key: Uint8Array;
  write: CacheWrite;
}

export async function testAccount(): Promise<TestAccount> {
  return { vmk: await randomKey(), keyPair: await newBoxKeyPair() };
}

export async function personalVault(account: TestAccount, id: string, name: string, role = "owner"): Promise<Keyed> {
  const { vaultKey: key, wrappedVaultKey } = await newVaultKey(account.vmk);
  const record = { id, kind: "personal", role, keyVersion: 1, encryptedName: await encryptJson(key, id, { name }), keyWrapped: wrappedVaultKey, locked: false };
  return { id, key, write: { op: "put", key: vaultKey(id), value: record } };
}

export async function sharedVault(account: TestAccount, id: string, name: string, role = "member"): Promise<Keyed> {
  const key = await randomKey();
  const record = {
    id,
    kind: "shared",
    role,
    keyVersion: 1,
    encryptedName: await encryptJson(key, id, { name }),
    keyWrapped: await sealTo(account.keyPair.publicKey, key),
    locked: false,
  };
  return { id, key, write: { op: "put", key: vaultKey(id), value: record } };
}

/** An own-password vault; its key is wrapped under a key only the test knows (handed in as `vaultKeys`). */
export async function ownPasswordVault(account: TestAccount, id: string, name: string, lockedName = name): Promise<Keyed> {
  const key = await randomKey();
  const record = {
    id,
    kind: "personal",
    role: "owner",
    keyVersion: 1,
    encryptedName: await encryptJson(key, id, { name }),
    keyWrapped: await wrapWithKey(key, await randomKey()),
    locked: true,
    lockedName: await encryptJson(account.vmk, id, { name: lockedName }),
  };
  return { id, key, write: { op: "put", key: vaultKey(id), value: record } };
}

export async function vaultFolder(
  vault: { id: string; key: Uint8Array },
  id: string,
  name: string,
  { parentId = null, kind = "list", keep }: { parentId?: string | null; kind?: FolderKind; keep?: number } = {},
): Promise<Keyed> {
  const keys = await newFolderKeys(vault.key, id, name, kind, keep);
  const record = { id, vaultId: vault.id, parentId, keyVersion: 1, wrappedFolderKey: keys.wrappedFolderKey, encryptedName: keys.encryptedName };
  return { id, key: keys.folderKey, write: { op: "put", key: folderKey(id), value: record } };
}

export async function directShare(
  account: TestAccount,
  folder: { id: string; key?: Uint8Array },
  name: string,
  access: "read" | "write" | "fill",
): Promise<Keyed> {
  const key = folder.key ?? (await randomKey());
  const record = {
    folderId: folder.id,
    keyVersion: 1,
    parentId: null,
    sealedFolderKey: await sealTo(account.keyPair.publicKey, key),
    encryptedName: await encryptJson(key, folder.id, { name }),
    access,
    sharedBy: { email: "owner@example.org" },
  };
  return { id: folder.id, key, write: { op: "put", key: sharedKey(folder.id), value: record } };
}

export async function itemRecord(folder: { id: string; key: Uint8Array }, id: string, value: unknown, version = 1): Promise<CacheWrite> {
  const record = { id, folderId: folder.id, version, ciphertext: await encryptJson(folder.key, id, value) };
  return { op: "put", key: itemKey(id), value: record };
}

export async function store(cache: EncryptedCache, ...writes: (CacheWrite | Keyed)[]): Promise<void> {
  await cache.write(writes.map((w) => ("write" in w ? w.write : w)));
}

export function login(title: string, username = "", uri?: string): Record<string, unknown> {
  return {
    v: 2,
    type: "login",
    title,
    fields: username === "" ? {} : { username },
    uris: uri === undefined ? [] : [{ uri, match: "domain" }],
  };
}
