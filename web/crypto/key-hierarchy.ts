// Below the VMK: vault keys, folder keys with their encrypted names, file keys and the cache key.
// Every key is fresh random bytes stored only wrapped or sealed; every name only as EncryptedJson.
import { decryptJson, encryptJson, jsonOpener, type EncryptedJson } from "./encrypted-json";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { isJsonObject, ownField } from "../json";
import { randomKey, type BoxKeyPair } from "./random";
import { openSealed, type SealedValue } from "./sealed-value";
import { unwrapWithKey, wrapWithKey, type WrappedKey } from "./wrapped-key";

export type FolderKind = "list" | "folder";

/** Plaintext of a folder's `encryptedName`; members in this order, `kind` and `keep` only when meaningful. */
export interface FolderName {
  name: string;
  kind?: "folder";
  keep?: number;
}

export interface OpenedFolder {
  folderKey: Uint8Array;
  name: string;
  kind: FolderKind;
  keep: number | undefined;
}

export interface FolderRecordKeys {
  wrappedFolderKey: WrappedKey;
  encryptedName: EncryptedJson;
}

const CACHE_CONTEXT_PREFIX = "cache:";
const MIN_KEEP = 1;
const MAX_KEEP = 10;

async function newWrappedKey(parentKey: Uint8Array): Promise<{ key: Uint8Array; wrapped: WrappedKey }> {
  const key = await randomKey();
  return { key, wrapped: await wrapWithKey(key, parentKey) };
}

export async function newVaultKey(vmk: Uint8Array): Promise<{ vaultKey: Uint8Array; wrappedVaultKey: WrappedKey }> {
  const { key, wrapped } = await newWrappedKey(vmk);
  return { vaultKey: key, wrappedVaultKey: wrapped };
}

export function unwrapVaultKey(keyWrapped: WrappedKey, vmk: Uint8Array): Promise<Uint8Array> {
  return unwrapWithKey(keyWrapped, vmk);
}

export function openSharedKey(keyWrapped: SealedValue, accountKeyPair: BoxKeyPair): Promise<Uint8Array> {
  return openSealed(keyWrapped, accountKeyPair);
}

export function validKeep(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= MIN_KEEP && value <= MAX_KEEP ? value : undefined;
}

export function folderNameValue(name: string, kind: FolderKind | string = "list", keep?: unknown): FolderName {
  const value: FolderName = { name };
  if (kind === "folder") value.kind = "folder";
  const kept = validKeep(keep);
  if (kept !== undefined) value.keep = kept;
  return value;
}

export async function newFolderKeys(
  vaultKey: Uint8Array,
  folderId: string,
  name: string,
  kind: FolderKind = "list",
  keep?: number,
): Promise<{ folderKey: Uint8Array; wrappedFolderKey: WrappedKey; encryptedName: EncryptedJson }> {
  const { key, wrapped } = await newWrappedKey(vaultKey);
  const encryptedName = await encryptJson(key, folderId, folderNameValue(name, kind, keep));
  return { folderKey: key, wrappedFolderKey: wrapped, encryptedName };
}

/** A decrypted name object; anything but an object with a text `name` is a corrupt record. */
function nameObject(value: unknown): { name: string; value: object } {
  const name = ownField(value, "name");
  if (!isJsonObject(value) || typeof name !== "string") {
    throw new CryptoError("CORRUPT_ITEM", CRYPTO_MESSAGES.itemCorrupt);
  }
  return { name, value };
}

export async function openFolderRecord(
  vaultKey: Uint8Array,
  folderId: string,
  record: FolderRecordKeys,
): Promise<OpenedFolder> {
  const folderKey = await unwrapWithKey(ownField(record, "wrappedFolderKey"), vaultKey);
  const { name, value } = nameObject(await decryptJson(folderKey, folderId, ownField(record, "encryptedName")));
  return {
    folderKey,
    name,
    kind: ownField(value, "kind") === "folder" ? "folder" : "list",
    keep: validKeep(ownField(value, "keep")),
  };
}

export async function newFileKey(folderKey: Uint8Array): Promise<{ fileKey: Uint8Array; wrappedFileKey: WrappedKey }> {
  const { key, wrapped } = await newWrappedKey(folderKey);
  return { fileKey: key, wrappedFileKey: wrapped };
}

export async function decryptName(key: Uint8Array, context: string, encrypted: EncryptedJson): Promise<string> {
  return nameObject(await decryptJson(key, context, encrypted)).name;
}

export async function newCacheKey(vmk: Uint8Array): Promise<{ cacheKey: Uint8Array; wrappedCacheKey: WrappedKey }> {
  const { key, wrapped } = await newWrappedKey(vmk);
  return { cacheKey: key, wrappedCacheKey: wrapped };
}

export function openCacheKey(vmk: Uint8Array, wrappedCacheKey: WrappedKey): Promise<Uint8Array> {
  return unwrapWithKey(wrappedCacheKey, vmk);
}

export function encryptCacheRecord(cacheKey: Uint8Array, recordKey: string, value: unknown): Promise<EncryptedJson> {
  return encryptJson(cacheKey, CACHE_CONTEXT_PREFIX + recordKey, value);
}

export function decryptCacheRecord(cacheKey: Uint8Array, recordKey: string, text: EncryptedJson): Promise<unknown> {
  return decryptJson(cacheKey, CACHE_CONTEXT_PREFIX + recordKey, text);
}

/** A synchronous `decryptCacheRecord` under one cache key, for reading many records in a row. */
export async function cacheRecordOpener(cacheKey: Uint8Array): Promise<(recordKey: string, text: EncryptedJson) => unknown> {
  const open = await jsonOpener();
  return (recordKey, text) => open(cacheKey, CACHE_CONTEXT_PREFIX + recordKey, text);
}
