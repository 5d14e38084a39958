import { describe, expect, it } from "vitest";
import { encryptJson } from "./encrypted-json";
import { CryptoError, type CryptoErrorCode } from "./errors";
import {
  decryptCacheRecord,
  decryptName,
  encryptCacheRecord,
  folderNameValue,
  newCacheKey,
  newFileKey,
  newFolderKeys,
  newVaultKey,
  openCacheKey,
  openFolderRecord,
  openSharedKey,
  unwrapVaultKey,
  validKeep,
} from "./key-hierarchy";
import { newBoxKeyPair, randomKey } from "./random";
import { sealTo } from "./sealed-value";
import { unwrapWithKey, wrapWithKey } from "./wrapped-key";

async function codeOf(work: () => Promise<unknown>): Promise<CryptoErrorCode | string> {
  try {
    await work();
  } catch (error) {
    return error instanceof CryptoError ? error.code : `not a CryptoError: ${String(error)}`;
  }
  return "no error";
}

describe("folder names", () => {
  it.each<[string, unknown, unknown, object]>([
    ["a list keeping 3", "list", 3, { name: "N", keep: 3 }],
    ["a folder keeping 11", "folder", 11, { name: "N", kind: "folder" }],
    ["a list keeping 2.5", "list", 2.5, { name: "N" }],
    ["a list keeping the text 3", "list", "3", { name: "N" }],
    ["a folder keeping 1", "folder", 1, { name: "N", kind: "folder", keep: 1 }],
    ["a folder keeping 10", "folder", 10, { name: "N", kind: "folder", keep: 10 }],
    ["another kind keeping 0", "album", 0, { name: "N" }],
  ])("builds %s", (_why, kind, keep, expected) => {
    const value = folderNameValue("N", kind as string, keep);
    expect(value).toEqual(expected);
    expect(Object.keys(value)).toEqual(Object.keys(expected));
  });

  it.each([[1, 1], [10, 10], [0, undefined], [11, undefined], [NaN, undefined], [null, undefined], [-1, undefined]])(
    "validKeep(%j) is %j",
    (value, expected) => expect(validKeep(value)).toBe(expected),
  );
});

describe("vault, folder, file and cache keys", () => {
  it("makes and opens a personal vault key under the VMK", async () => {
    const vmk = await randomKey();
    const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
    expect(await unwrapVaultKey(wrappedVaultKey, vmk)).toEqual(vaultKey);
    expect(await codeOf(async () => unwrapVaultKey(wrappedVaultKey, await randomKey()))).toBe("UNWRAP_FAILED");
  });

  it("opens a shared vault key sealed to the account", async () => {
    const account = await newBoxKeyPair();
    const key = await randomKey();
    expect(await openSharedKey(await sealTo(account.publicKey, key), account)).toEqual(key);
  });

  it("round-trips a folder and reads its name, kind and keep", async () => {
    const vaultKey = await randomKey();
    const made = await newFolderKeys(vaultKey, "folder-1", "Taxes", "folder", 5);
    const opened = await openFolderRecord(vaultKey, "folder-1", made);
    expect(opened).toEqual({ folderKey: made.folderKey, name: "Taxes", kind: "folder", keep: 5 });
    const list = await newFolderKeys(vaultKey, "folder-2", "Logins");
    expect(await openFolderRecord(vaultKey, "folder-2", list)).toMatchObject({ kind: "list", keep: undefined });
  });

  it("reads a stored name without kind as a list and an out-of-range keep as none", async () => {
    const vaultKey = await randomKey();
    const folderKey = await randomKey();
    const record = {
      wrappedFolderKey: await wrapWithKey(folderKey, vaultKey),
      encryptedName: await encryptJson(folderKey, "f", { name: "Old", kind: "album", keep: 0 }),
    };
    expect(await openFolderRecord(vaultKey, "f", record)).toMatchObject({ name: "Old", kind: "list", keep: undefined });
  });

  it("makes different file keys and wrapped texts from one folder key", async () => {
    const folderKey = await randomKey();
    const [a, b] = [await newFileKey(folderKey), await newFileKey(folderKey)];
    expect(a.fileKey).not.toEqual(b.fileKey);
    expect(a.wrappedFileKey).not.toBe(b.wrappedFileKey);
    expect(await unwrapWithKey(a.wrappedFileKey, folderKey)).toEqual(a.fileKey);
  });

  it("round-trips the cache key and its records under their own record key only", async () => {
    const vmk = await randomKey();
    const { cacheKey, wrappedCacheKey } = await newCacheKey(vmk);
    expect(await openCacheKey(vmk, wrappedCacheKey)).toEqual(cacheKey);
    const text = await encryptCacheRecord(cacheKey, "item:a", { v: 1 });
    expect(await decryptCacheRecord(cacheKey, "item:a", text)).toEqual({ v: 1 });
    expect(await codeOf(() => decryptCacheRecord(cacheKey, "item:b", text))).toBe("DECRYPT_FAILED");
  });

  it("reads a vault name and a locked name with decryptName", async () => {
    const key = await randomKey();
    expect(await decryptName(key, "vault-1", await encryptJson(key, "vault-1", { name: "Home" }))).toBe("Home");
  });

  const folderCases: [string, (keys: { vaultKey: Uint8Array; folderKey: Uint8Array }) => Promise<unknown[]>, CryptoErrorCode][] = [
    ["a name for another folder id", async (k) => [k.vaultKey, "other", await record(k, "f", { name: "x" })], "DECRYPT_FAILED"],
    ["another vault key", async (k) => [await randomKey(), "f", await record(k, "f", { name: "x" })], "UNWRAP_FAILED"],
    ["a name that is null", async (k) => [k.vaultKey, "f", await record(k, "f", null)], "CORRUPT_ITEM"],
    ["a name that is a number", async (k) => [k.vaultKey, "f", await record(k, "f", 42)], "CORRUPT_ITEM"],
    ["a name object without a text name", async (k) => [k.vaultKey, "f", await record(k, "f", { name: 7 })], "CORRUPT_ITEM"],
    ["a record that is not an object", async (k) => [k.vaultKey, "f", null], "BAD_FORMAT"],
    ["a name that is not EncryptedJson", async (k) => [k.vaultKey, "f", { ...(await record(k, "f", {})), encryptedName: "v1.x" }], "BAD_FORMAT"],
  ];
  async function record(k: { vaultKey: Uint8Array; folderKey: Uint8Array }, id: string, name: unknown) {
    return { wrappedFolderKey: await wrapWithKey(k.folderKey, k.vaultKey), encryptedName: await encryptJson(k.folderKey, id, name) };
  }
  it.each(folderCases)("openFolderRecord refuses %s", async (_why, build, code) => {
    const keys = { vaultKey: await randomKey(), folderKey: await randomKey() };
    const [vaultKey, id, rec] = await build(keys);
    expect(await codeOf(() => openFolderRecord(vaultKey as Uint8Array, id as string, rec as never))).toBe(code);
  });
});
