import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url } from "./base64url";
import { CryptoError, type CryptoErrorCode } from "./errors";
import {
  checkDerivationInput,
  MAX_MEMLIMIT,
  MAX_OPSLIMIT,
  MIN_MEMLIMIT,
  NEW_KDF_PARAMS,
  newKdfParams,
  type KdfParams,
} from "./kdf-params";
import {
  deriveFromPassword,
  deriveLoginKeys,
  newDeviceUnlock,
  openAccount,
  openAccountKeys,
  openDeviceUnlock,
  unwrapWithPassword,
  type AccountRecord,
} from "./password-keys";
import { newBoxKeyPair, randomKey } from "./random";
import vectors from "./testdata/vectors.json";
import { wrapWithKey } from "./wrapped-key";

// libsodium's minimum Argon2id limits: fast, and allowed only with allowWeak.
const FAST = { allowWeak: true };
const minParams = (): KdfParams => ({ alg: "argon2id13", opslimit: 1, memlimit: 8192, salt: vectors.argon2idMin.salt });

async function codeOf(work: () => Promise<unknown>): Promise<CryptoErrorCode | string> {
  try {
    await work();
  } catch (error) {
    return error instanceof CryptoError ? error.code : `library: ${String(error)}`;
  }
  return "no error";
}

async function makeAccount(password: string) {
  const kdf = minParams();
  const { kek } = await deriveLoginKeys(password, kdf, FAST);
  const vmk = await randomKey();
  const pair = await newBoxKeyPair();
  const record: AccountRecord = {
    kdf,
    wrappedVmk: await wrapWithKey(vmk, kek),
    wrappedPrivateKey: await wrapWithKey(pair.privateKey, vmk),
    publicKey: await toBase64Url(pair.publicKey),
  };
  return { record, vmk, pair, kek };
}

describe("deriveFromPassword", () => {
  it("matches native Argon2id at the minimum limits, after NFKC (ligature against its letters)", async () => {
    const known = vectors.argon2idMin;
    const keys = await deriveFromPassword(known.password, minParams(), FAST);
    expect(await toBase64Url(keys.authKey)).toBe(known.authKey);
    expect(await toBase64Url(keys.wrapKey)).toBe(known.wrapKey);
    const plain = await deriveFromPassword("correct horse file", minParams(), FAST);
    expect(plain).toEqual(keys);
  });

  it("matches native Argon2id at the parameters for new material", async () => {
    const known = vectors.argon2idNew;
    const login = await deriveLoginKeys(known.password, { ...NEW_KDF_PARAMS, salt: known.salt });
    expect(login.authKey).toBe(known.authKey);
    expect(await toBase64Url(login.kek)).toBe(known.wrapKey);
  }, 30_000);

  const base = (change: Partial<KdfParams>): KdfParams => ({ ...minParams(), opslimit: 2, memlimit: MIN_MEMLIMIT, ...change });
  // Checks run in a fixed order: password, then algorithm, then minimums, then the salt.
  it.each<[string, unknown, unknown, CryptoErrorCode]>([
    ["an empty password", "", base({ alg: "nope", opslimit: 0 }), "BAD_PASSWORD"],
    ["a password that is not text", 1234, base({}), "BAD_PASSWORD"],
    ["the algorithm without its version, even with weak limits", "pw", base({ alg: "argon2id", opslimit: 1 }), "BAD_KDF"],
    ["parameters that are not an object", "pw", null, "BAD_KDF"],
    ["an inherited algorithm", "pw", Object.create({ alg: "argon2id13" }) as unknown, "BAD_KDF"],
    ["opslimit 1", "pw", base({ opslimit: 1 }), "WEAK_KDF"],
    ["memlimit one byte short", "pw", base({ memlimit: MIN_MEMLIMIT - 1 }), "WEAK_KDF"],
    ["a salt that is not base64url", "pw", { ...minParams(), salt: "salt+" }, "BAD_ENCODING"],
  ])("refuses %s", async (_why, password, params, code) => {
    const options = code === "BAD_ENCODING" ? FAST : {};
    expect(await codeOf(() => deriveFromPassword(password as string, params as KdfParams, options))).toBe(code);
  });

  it("accepts weak limits with allowWeak", async () => {
    await expect(deriveFromPassword("pw", minParams(), FAST)).resolves.toBeDefined();
  });

  // Parameters come from the service and from vault records: each of these would, unchecked, make
  // the derivation allocate without bound, run for hours or throw the library's TypeError. They
  // are refused before any work, so each case settles in milliseconds.
  const ceiling = base({ opslimit: MAX_OPSLIMIT, memlimit: MAX_MEMLIMIT });
  it.each<[string, Partial<Record<keyof KdfParams, unknown>>, boolean, CryptoErrorCode]>([
    ["opslimit above 16", { opslimit: MAX_OPSLIMIT + 1 }, false, "BAD_KDF"],
    ["opslimit 2^32 (hours of work)", { opslimit: 2 ** 32 }, false, "BAD_KDF"],
    ["memlimit above 1 GiB", { memlimit: MAX_MEMLIMIT + 1 }, false, "BAD_KDF"],
    ["memlimit 2^53 (beyond safe integers)", { memlimit: 2 ** 53 }, false, "BAD_KDF"],
    ["a limit above the ceiling even with allowWeak", { opslimit: 1e9 }, true, "BAD_KDF"],
    ["opslimit as text", { opslimit: "3" }, false, "BAD_KDF"],
    ["opslimit not whole", { opslimit: 2.5 }, false, "BAD_KDF"],
    ["opslimit NaN", { opslimit: Number.NaN }, true, "BAD_KDF"],
    ["memlimit Infinity", { memlimit: Number.POSITIVE_INFINITY }, false, "BAD_KDF"],
    ["memlimit missing", { memlimit: undefined }, false, "BAD_KDF"],
    ["memlimit as an object", { memlimit: { valueOf: () => MIN_MEMLIMIT } }, false, "BAD_KDF"],
    ["opslimit 0 (a minimum: WEAK_KDF)", { opslimit: 0 }, false, "WEAK_KDF"],
    ["opslimit 0 with allowWeak (below the library's floor)", { opslimit: 0 }, true, "BAD_KDF"],
    ["a negative memlimit with allowWeak", { memlimit: -1 }, true, "BAD_KDF"],
    ["memlimit 8191 with allowWeak", { memlimit: 8191 }, true, "BAD_KDF"],
    ["a 3-byte salt", { salt: "AAAA" }, false, "BAD_KDF"],
    ["a 17-byte salt", { salt: "A".repeat(22) + "AA" }, false, "BAD_KDF"],
    ["an empty salt", { salt: "" }, true, "BAD_KDF"],
    ["a salt that is a number", { salt: 42 }, false, "BAD_ENCODING"],
    ["a ceiling value with a bad salt (checked without deriving)", { ...ceiling, salt: "AA" }, false, "BAD_KDF"],
  ])("refuses %s before deriving", async (_why, change, allowWeak, code) => {
    const params = { ...base({}), ...change } as KdfParams;
    expect(await codeOf(() => deriveFromPassword("pw", params, { allowWeak }))).toBe(code);
  }, 1000);

  it("lets the ceilings and the minimums themselves through the checks", () => {
    expect(checkDerivationInput("pw", ceiling, {})).toMatchObject({ opslimit: 16, memlimit: 1_073_741_824 });
    const floor = { ...minParams() } as KdfParams;
    expect(checkDerivationInput("pw", floor, FAST).salt).toHaveLength(16);
  });
});

describe("newKdfParams", () => {
  it("copies its base and replaces only the salt", async () => {
    const base = { ...minParams(), extra: "kept" } as KdfParams;
    const fresh = await newKdfParams(base);
    expect({ ...fresh, salt: base.salt }).toEqual(base);
    expect((await fromBase64Url(fresh.salt)).length).toBe(16);
    expect(fresh.salt).not.toBe((await newKdfParams(base)).salt);
  });

  it("uses the parameters for new material by default", async () => {
    expect(await newKdfParams()).toMatchObject({ alg: "argon2id13", opslimit: 3, memlimit: 67_108_864 });
  });
});

describe("account record", () => {
  it("opens with the right password and finds a wrong one at the VMK", async () => {
    const { record, vmk, pair } = await makeAccount("hunter2");
    const { kek } = await deriveLoginKeys("hunter2", record.kdf, FAST);
    const opened = await openAccount(kek, record);
    expect(opened.vmk).toEqual(vmk);
    expect(opened.keyPair).toEqual(pair);
    const wrong = await deriveLoginKeys("hunter3", record.kdf, FAST);
    expect(await codeOf(() => openAccount(wrong.kek, record))).toBe("UNWRAP_FAILED");
  });

  it.each<[string, (r: AccountRecord) => unknown, CryptoErrorCode]>([
    ["a public key of another pair", () => ({ publicKey: "" }), "KEY_MISMATCH"],
    ["a 31-byte public key", (r) => ({ publicKey: r.publicKey.slice(0, 42).replace(/.$/, "A") }), "KEY_MISMATCH"],
    ["a public key that is not base64url", () => ({ publicKey: "not base64" }), "BAD_ENCODING"],
    ["a missing private key", () => ({ wrappedPrivateKey: undefined }), "BAD_FORMAT"],
  ])("refuses %s", async (_why, change, code) => {
    const { record, vmk } = await makeAccount("pw");
    const other = await toBase64Url((await newBoxKeyPair()).publicKey);
    const patch = change(record) as Partial<AccountRecord>;
    const broken = { ...record, ...patch, ...(patch.publicKey === "" ? { publicKey: other } : {}) };
    expect(await codeOf(() => openAccountKeys(vmk, broken))).toBe(code);
  });

  it("refuses a record that is not an object as a format failure, not a TypeError", async () => {
    const key = await randomKey();
    expect(await codeOf(() => openAccountKeys(key, null as never))).toBe("BAD_FORMAT");
    expect(await codeOf(() => openAccount(key, 5 as never))).toBe("BAD_FORMAT");
  });

  it("reads only the record's own fields", async () => {
    const { record, vmk } = await makeAccount("pw");
    const inherited = Object.create(record) as AccountRecord;
    expect(await codeOf(() => openAccountKeys(vmk, inherited))).toBe("BAD_FORMAT");
  });
});

describe("password-wrapped keys and device unlock", () => {
  it("unwraps a vault key with its password and refuses another", async () => {
    const kdf = minParams();
    const { wrapKey } = await deriveFromPassword("vault pw", kdf, FAST);
    const vaultKey = await randomKey();
    const wrapped = await wrapWithKey(vaultKey, wrapKey);
    expect(await unwrapWithPassword(wrapped, kdf, "vault pw", FAST)).toEqual(vaultKey);
    expect(await codeOf(() => unwrapWithPassword(wrapped, kdf, "vault p", FAST))).toBe("UNWRAP_FAILED");
    expect(await codeOf(() => unwrapWithPassword(wrapped, kdf, "vault pw"))).toBe("WEAK_KDF");
  });

  it("wraps the VMK under a fresh duk and opens it again", async () => {
    const vmk = await randomKey();
    const first = await newDeviceUnlock(vmk);
    const second = await newDeviceUnlock(vmk);
    expect(first.duk).not.toEqual(second.duk);
    expect(await openDeviceUnlock(first.duk, first.wrappedVmk)).toEqual(vmk);
    expect(await codeOf(() => openDeviceUnlock(second.duk, first.wrappedVmk))).toBe("UNWRAP_FAILED");
  });
});
