import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url } from "./base64url";
import { toCanonicalJson } from "./canonical-json";
import { SIGN_PURPOSE } from "./constants";
import {
  certifyDevice,
  devicePublicKeys,
  newDeviceKeys,
  openDeviceKeys,
  sealDeviceKeys,
  signAuditBatch,
  signTokenRefresh,
  verifyDeviceCertificate,
} from "./device-keys";
import { encryptJson } from "./encrypted-json";
import { CryptoError, type CryptoErrorCode } from "./errors";
import { frameMessage, signFramed, verifyFramed } from "./framed";
import { verifyPolicy } from "./policy";
import { randomKey } from "./random";
import { accountSignKeys, checkAccountSignKey, newSignKeyPair, signKeyPairFromSeed } from "./sign-keys";
import vectors from "./testdata/vectors.json";

async function failure(work: () => Promise<unknown> | unknown): Promise<{ code: string; message: string }> {
  try {
    await work();
  } catch (error) {
    if (error instanceof CryptoError) return { code: error.code, message: error.message };
    return { code: `not a CryptoError: ${String(error)}`, message: "" };
  }
  return { code: "no error", message: "" };
}
const codeOf = async (work: () => Promise<unknown> | unknown) => (await failure(work)).code;

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString("hex");

describe("frameMessage", () => {
  it.each<[string, (string | Uint8Array)[], string]>([
    ["no fields", [], "6c616200"],
    ["one empty text", [""], "6c61620000000000"],
    ["text and bytes", ["é", Uint8Array.of(1, 2, 3)], "6c61620000000002c3a900000003010203"],
  ])("frames %s exactly", async (_why, fields, expected) => {
    expect(hex(await frameMessage("lab", ...fields))).toBe(expected);
  });

  it("writes lengths as 4-byte big-endian numbers", async () => {
    const framed = await frameMessage("x", new Uint8Array(0x012345));
    expect(hex(framed.subarray(0, 6))).toBe("780000012345");
  });

  it.each([42, null, undefined, { a: 1 }, [1]])("refuses the field %j", async (field) => {
    expect(await failure(() => frameMessage("x", field as never))).toEqual({
      code: "BAD_INPUT",
      message: "A signed field must be a string or bytes",
    });
  });

  it("matches the bytes and the Ed25519 signature made by native libsodium", async () => {
    const known = vectors.framedSignature;
    const framed = await frameMessage(known.label, "dev-1", Uint8Array.of(1, 2, 3));
    expect(await toBase64Url(framed)).toBe(known.framed);
    const signature = await signFramed(await fromBase64Url(known.secretKey), known.label, "dev-1", Uint8Array.of(1, 2, 3));
    expect(signature).toBe(known.signature);
    expect(signature).toHaveLength(86);
    await verifyFramed(known.publicKey, signature, known.label, "dev-1", Uint8Array.of(1, 2, 3));
  });
});

describe("verifyFramed", () => {
  const known = vectors.framedSignature;
  const fields = ["dev-1", Uint8Array.of(1, 2, 3)] as const;
  const short = (text: string, chars: number) => text.slice(0, chars).replace(/.$/, "A");

  it.each<[string, string, string, string, unknown[], CryptoErrorCode]>([
    ["another label", known.publicKey, known.signature, SIGN_PURPOSE.auditBatch, [...fields], "BAD_SIGNATURE"],
    ["another field", known.publicKey, known.signature, known.label, ["dev-2", fields[1]], "BAD_SIGNATURE"],
    ["a field moved between two", known.publicKey, known.signature, known.label, ["dev-", Uint8Array.of(0x31, 1, 2, 3)], "BAD_SIGNATURE"],
    ["a 31-byte key", short(known.publicKey, 42), known.signature, known.label, [...fields], "BAD_SIGNATURE"],
    ["a 63-byte signature", known.publicKey, short(known.signature, 84), known.label, [...fields], "BAD_SIGNATURE"],
    ["a key that is not base64url", "not a key!", known.signature, known.label, [...fields], "BAD_SIGNATURE"],
    ["a signature that is not text", known.publicKey, 7 as never, known.label, [...fields], "BAD_SIGNATURE"],
    ["another key", vectors.accountSign.vmk, known.signature, known.label, [...fields], "BAD_SIGNATURE"],
    ["a number field with good lengths", known.publicKey, known.signature, known.label, ["dev-1", 3], "BAD_INPUT"],
    ["a null field with good lengths", known.publicKey, known.signature, known.label, [null], "BAD_INPUT"],
    ["a number field with a short key", short(known.publicKey, 42), known.signature, known.label, [3], "BAD_SIGNATURE"],
    ["a number field with a bad signature text", known.publicKey, "*", known.label, [3], "BAD_SIGNATURE"],
  ])("answers %s", async (_why, key, signature, label, args, code) => {
    expect(await codeOf(() => verifyFramed(key, signature, label, ...(args as string[])))).toBe(code);
  });

  it("refuses a token-refresh signature as an audit-batch one over the same fields", async () => {
    const pair = await newSignKeyPair();
    const signature = await signFramed(pair.privateKey, SIGN_PURPOSE.tokenRefresh, "d", "x");
    const publicKey = await toBase64Url(pair.publicKey);
    await verifyFramed(publicKey, signature, SIGN_PURPOSE.tokenRefresh, "d", "x");
    expect(await codeOf(() => verifyFramed(publicKey, signature, SIGN_PURPOSE.auditBatch, "d", "x"))).toBe("BAD_SIGNATURE");
  });
});

describe("account signing key", () => {
  it("derives the known key from a VMK with the fixed context", async () => {
    const known = vectors.accountSign;
    const pair = await accountSignKeys(await fromBase64Url(known.vmk));
    expect(await toBase64Url(pair.publicKey)).toBe(known.publicKey);
    expect(pair).toEqual(await signKeyPairFromSeed(await fromBase64Url(known.seed)));
    await checkAccountSignKey(await fromBase64Url(known.vmk), known.publicKey);
  });

  it.each<[string, string, CryptoErrorCode]>([
    ["another account's key", "other", "KEY_MISMATCH"],
    ["a 31-byte key", "short", "KEY_MISMATCH"],
    ["a key that is not base64url", "=", "BAD_ENCODING"],
  ])("checkAccountSignKey refuses %s", async (_why, kind, code) => {
    const vmk = await randomKey();
    const mine = await toBase64Url((await accountSignKeys(vmk)).publicKey);
    const stored =
      kind === "other" ? await toBase64Url((await accountSignKeys(await randomKey())).publicKey)
      : kind === "short" ? mine.slice(0, 42).replace(/.$/, "A")
      : kind;
    const result = await failure(() => checkAccountSignKey(vmk, stored));
    expect(result.code).toBe(code);
    if (code === "KEY_MISMATCH") expect(result.message).toBe("The stored signing key does not belong to this account");
  });
});

describe("device keys", () => {
  it("certifies a device and checks the certificate against the account key", async () => {
    const account = await accountSignKeys(await randomKey());
    const keys = await newDeviceKeys();
    const publicKeys = await devicePublicKeys(keys);
    const certificate = await certifyDevice(account, "dev-1", publicKeys);
    const accountKey = await toBase64Url(account.publicKey);
    const record = { deviceId: "dev-1", ...publicKeys, certificate };
    await verifyDeviceCertificate(accountKey, record);

    const otherAccount = await toBase64Url((await accountSignKeys(await randomKey())).publicKey);
    const otherBox = (await devicePublicKeys(await newDeviceKeys())).boxPublicKey;
    for (const [account2, rec, code] of [
      [otherAccount, record, "BAD_SIGNATURE"],
      [accountKey, { ...record, deviceId: "dev-2" }, "BAD_SIGNATURE"],
      [accountKey, { ...record, boxPublicKey: otherBox }, "BAD_SIGNATURE"],
      [accountKey, { ...record, signPublicKey: "@@" }, "BAD_ENCODING"],
      [accountKey, { ...record, deviceId: 5 }, "BAD_INPUT"],
    ] as const) {
      expect(await codeOf(() => verifyDeviceCertificate(account2, rec as never))).toBe(code);
    }
  });

  it("seals device keys under the VMK for one device id only", async () => {
    const vmk = await randomKey();
    const keys = await newDeviceKeys();
    const sealed = await sealDeviceKeys(vmk, "dev-1", keys);
    expect(await openDeviceKeys(vmk, "dev-1", sealed)).toEqual(keys);
    expect(await codeOf(() => openDeviceKeys(vmk, "dev-2", sealed))).toBe("DECRYPT_FAILED");
  });

  it.each<[string, (k: { box: string; sign: string; other: string }) => unknown, CryptoErrorCode, string]>([
    ["a 31-byte box key", (k) => ({ box: k.box.slice(0, 42).replace(/.$/, "A"), sign: k.sign }), "CORRUPT_ITEM", "Device keys have the wrong length"],
    ["a 32-byte signing key", (k) => ({ box: k.box, sign: k.box }), "CORRUPT_ITEM", "Device keys have the wrong length"],
    ["a signing key whose public half is another's", (k) => ({ box: k.box, sign: k.other }), "CORRUPT_ITEM", "Device signing key is inconsistent"],
    ["null", () => null, "CORRUPT_ITEM", "Device keys have the wrong length"],
    ["a number", () => 12, "CORRUPT_ITEM", "Device keys have the wrong length"],
    ["members that are not text", (k) => ({ box: 1, sign: k.sign }), "CORRUPT_ITEM", "Device keys have the wrong length"],
    ["a box key that is not base64url", (k) => ({ box: "!", sign: k.sign }), "BAD_ENCODING", "Value is not valid base64url"],
  ])("openDeviceKeys refuses %s", async (_why, build, code, message) => {
    const vmk = await randomKey();
    const keys = await newDeviceKeys();
    const other = await newSignKeyPair();
    const spliced = new Uint8Array(64);
    spliced.set(keys.signKeyPair.privateKey.subarray(0, 32));
    spliced.set(other.publicKey, 32);
    const parts = {
      box: await toBase64Url(keys.boxKeyPair.privateKey),
      sign: await toBase64Url(keys.signKeyPair.privateKey),
      other: await toBase64Url(spliced),
    };
    const sealed = await encryptJson(vmk, "device:d", build(parts));
    expect(await failure(() => openDeviceKeys(vmk, "d", sealed))).toEqual({ code, message });
  });

  it("signs token refreshes over the decoded nonce and audit batches over the exact text", async () => {
    const keys = await newDeviceKeys();
    const { signPublicKey } = await devicePublicKeys(keys);
    const nonce = await toBase64Url(Uint8Array.of(9, 8, 7));
    const refresh = await signTokenRefresh(keys, "dev-1", nonce);
    await verifyFramed(signPublicKey, refresh, SIGN_PURPOSE.tokenRefresh, "dev-1", Uint8Array.of(9, 8, 7));
    expect(await codeOf(() => verifyFramed(signPublicKey, refresh, SIGN_PURPOSE.tokenRefresh, "dev-1", nonce))).toBe("BAD_SIGNATURE");
    expect(await codeOf(() => signTokenRefresh(keys, "dev-1", "n+"))).toBe("BAD_ENCODING");

    const batch = '{"events":[1]}';
    const audit = await signAuditBatch(keys, "dev-1", batch);
    await verifyFramed(signPublicKey, audit, SIGN_PURPOSE.auditBatch, "dev-1", batch);
    expect(await codeOf(() => verifyFramed(signPublicKey, audit, SIGN_PURPOSE.auditBatch, "dev-1", '{"events": [1]}'))).toBe("BAD_SIGNATURE");
  });
});

describe("toCanonicalJson", () => {
  it.each<[string, unknown, string]>([
    ["members sorted", { b: 1, a: 2 }, '{"a":2,"b":1}'],
    ["nested arrays in order", { z: [3, [2, 1]], a: { d: null, c: true } }, '{"a":{"c":true,"d":null},"z":[3,[2,1]]}'],
    ["UTF-16 order, not code-point order", { "\u{1F600}": 1, "\uFFFF": 2, "Z": 3, "a": 4 }, '{"Z":3,"a":4,"\u{1F600}":1,"\uFFFF":2}'],
    ["integers and halves", [5, 0.5, -0, -12], "[5,0.5,0,-12]"],
    ["exponents", [1e21, 1e-7, 1e-6, 123e18, 2 ** 53], "[1e+21,1e-7,0.000001,123000000000000000000,9007199254740992]"],
    ["shortest round trip", [0.1 + 0.2, 1 / 3], "[0.30000000000000004,0.3333333333333333]"],
    ["escapes", "q\"b\\\b\t\n\f\r\u0001\u001f/é\u2028", '"q\\"b\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/é\u2028"'],
    ["a lone surrogate", "a\uD800b\uDFFF", '"a\\ud800b\\udfff"'],
    ["a key named __proto__", JSON.parse('{"__proto__":{"x":1},"a":0}') as unknown, '{"__proto__":{"x":1},"a":0}'],
    ["false and empty containers", { f: false, e: [], o: {} }, '{"e":[],"f":false,"o":{}}'],
  ])("writes %s", (_why, value, text) => {
    expect(toCanonicalJson(value)).toBe(text);
  });

  it.each<[string, unknown, string]>([
    ["an infinite number", { version: 1, limit: Infinity }, "Numbers in a signed document must be finite"],
    ["NaN inside an array", [1, [NaN]], "Numbers in a signed document must be finite"],
    ["an undefined member", { a: 1, gone: undefined }, "Field gone is undefined"],
    ["a list element without a value", [1, , 3], "A undefined cannot be signed"],
    ["a function", { f: () => 1 }, "A function cannot be signed"],
    ["a big integer", [1n], "A bigint cannot be signed"],
    ["undefined itself", undefined, "A undefined cannot be signed"],
  ])("refuses %s", async (_why, value, message) => {
    expect(await failure(() => toCanonicalJson(value))).toEqual({ code: "BAD_INPUT", message });
  });
});

describe("verifyPolicy", () => {
  async function signed(policy: unknown, tenantId = "t-1") {
    const org = await newSignKeyPair();
    const orgKey = await toBase64Url(org.publicKey);
    const text = toCanonicalJson(policy);
    const signature = await signFramed(org.privateKey, SIGN_PURPOSE.tenantPolicy, tenantId, text);
    return { orgKey, signed: { policy, signature } };
  }

  it("accepts a policy signed over its canonical text, whatever its member order", async () => {
    const { orgKey, signed: s } = await signed({ version: 4, clearSeconds: 30 });
    const reordered = { clearSeconds: 30, version: 4 };
    expect(await verifyPolicy(orgKey, "t-1", { ...s, policy: reordered }, { minVersion: 4 })).toBe(reordered);
  });

  it.each<[string, unknown, number, CryptoErrorCode]>([
    ["version 3 below 4", { version: 3 }, 4, "POLICY_ROLLBACK"],
    ["version 4.5", { version: 4.5 }, 4, "POLICY_ROLLBACK"],
    ["a version beyond the safe range", { version: 2 ** 53 }, 0, "POLICY_ROLLBACK"],
    ["a version given as text", { version: "5" }, 0, "POLICY_ROLLBACK"],
    ["no version", { other: 1 }, 0, "POLICY_ROLLBACK"],
    ["a policy that is null", null, 0, "POLICY_ROLLBACK"],
    ["an inherited version", JSON.parse('{"__proto__":{"version":9}}') as unknown, 0, "POLICY_ROLLBACK"],
  ])("refuses %s after the signature passes", async (_why, policy, minVersion, code) => {
    const { orgKey, signed: s } = await signed(policy);
    expect(await codeOf(() => verifyPolicy(orgKey, "t-1", s as never, { minVersion }))).toBe(code);
  });

  it("checks the signature before the version, and the canonical form before both", async () => {
    const { orgKey, signed: s } = await signed({ version: 3 });
    expect(await codeOf(() => verifyPolicy(orgKey, "t-2", s, { minVersion: 4 }))).toBe("BAD_SIGNATURE");
    expect(await codeOf(() => verifyPolicy(orgKey, "t-1", { ...s, policy: { version: 3, x: NaN } }, { minVersion: 4 }))).toBe("BAD_INPUT");
    expect(await codeOf(() => verifyPolicy(orgKey, "t-1", { ...s, policy: { version: 5 } }))).toBe("BAD_SIGNATURE");
    expect(await codeOf(() => verifyPolicy(orgKey, "t-1", null as never))).toBe("BAD_INPUT");
  });

  it("accepts version 0 under the default minimum", async () => {
    const { orgKey, signed: s } = await signed({ version: 0 });
    expect(await verifyPolicy(orgKey, "t-1", s)).toEqual({ version: 0 });
  });
});
