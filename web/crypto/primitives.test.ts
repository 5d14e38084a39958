import { describe, expect, it, vi } from "vitest";
import { fromBase64Url, toBase64Url } from "./base64url";
import { decryptJson, encryptJson } from "./encrypted-json";
import { CryptoError, type CryptoErrorCode } from "./errors";
import { newBoxKeyPair, randomBytes, randomKey } from "./random";
import { openSealed, sealTo } from "./sealed-value";
import { sodiumReady } from "./sodium";
import vectors from "./testdata/vectors.json";
import { unwrapWithKey, wrapWithKey } from "./wrapped-key";

const b64 = (text: string) => fromBase64Url(text);

async function codeOf(work: () => Promise<unknown>): Promise<CryptoErrorCode | string> {
  try {
    await work();
  } catch (error) {
    return error instanceof CryptoError ? error.code : `not a CryptoError: ${String(error)}`;
  }
  return "no error";
}

describe("sodiumReady", () => {
  it("gives every caller the same readiness", () => {
    expect(sodiumReady()).toBe(sodiumReady());
  });
});

describe("base64url", () => {
  it.each([
    ["", []],
    ["AA", [0]],
    ["AAE", [0, 1]],
    ["AAEC", [0, 1, 2]],
    ["-_8", [0xfb, 0xff]],
  ])("decodes %j", async (text, bytes) => {
    expect([...(await fromBase64Url(text))]).toEqual(bytes);
    expect(await toBase64Url(Uint8Array.from(bytes))).toBe(text);
  });

  it.each([
    ["padding", "AA=="],
    ["plus", "a+bc"],
    ["slash", "a/bc"],
    ["one over a multiple of four", "AAAAA"],
    ["non-zero unused bits", "AB"],
    ["space", "AA AA"],
    ["new line", "AAAA\n"],
    ["non-ASCII", "AAé"],
    ["star", "AA*A"],
  ])("refuses %s", async (_why, text) => {
    expect(await codeOf(() => fromBase64Url(text))).toBe("BAD_ENCODING");
  });

  it("refuses a value that is not text, and encodes only bytes", async () => {
    expect(await codeOf(() => fromBase64Url(42 as unknown as string))).toBe("BAD_ENCODING");
    await expect(toBase64Url("AA" as unknown as Uint8Array)).rejects.toThrow(TypeError);
  });

  it("round-trips the lengths the formats use", async () => {
    for (const [count, chars] of [[16, 22], [24, 32], [32, 43], [48, 64], [64, 86], [80, 107]] as const) {
      const bytes = await randomBytes(count);
      const text = await toBase64Url(bytes);
      expect(text).toHaveLength(chars);
      expect(await fromBase64Url(text)).toEqual(bytes);
    }
  });
});

describe("random values", () => {
  it("draws 32-byte keys and key pairs that differ", async () => {
    const [a, b] = [await randomKey(), await randomKey()];
    expect(a).toHaveLength(32);
    expect(a).not.toEqual(b);
    const pair = await newBoxKeyPair();
    expect(pair.publicKey).toHaveLength(32);
    expect(pair.privateKey).toHaveLength(32);
    const sodium = await sodiumReady();
    expect(sodium.crypto_scalarmult_base(pair.privateKey)).toEqual(pair.publicKey);
  });

  it("takes nonces from the platform generator", async () => {
    const spy = vi.spyOn(globalThis.crypto, "getRandomValues");
    try {
      await wrapWithKey(await randomKey(), await randomKey());
      expect(spy.mock.calls.some(([array]) => (array as Uint8Array).length === 24)).toBe(true);
    } finally {
      spy.mockRestore();
    }
  });
});

describe("WrappedKey", () => {
  const known = vectors.wrappedKey;

  it("opens the known text made by native libsodium", async () => {
    expect(await unwrapWithKey(known.text, await b64(known.wrappingKey))).toEqual(await b64(known.key));
  });

  it("wraps a 32-byte key into 100 characters with a fresh nonce each time", async () => {
    const [key, wrapping] = [await randomKey(), await randomKey()];
    const [first, second] = [await wrapWithKey(key, wrapping), await wrapWithKey(key, wrapping)];
    expect(first).toHaveLength(100);
    expect(first).toMatch(/^v1\.[A-Za-z0-9_-]{32}\.[A-Za-z0-9_-]{64}$/);
    expect(first).not.toBe(second);
    expect(await unwrapWithKey(first, wrapping)).toEqual(key);
    expect(await unwrapWithKey(second, wrapping)).toEqual(key);
  });

  const [, nonce, box] = known.text.split(".") as [string, string, string];
  const flipped = box.slice(0, -2) + (box.at(-2) === "A" ? "B" : "A") + box.at(-1);
  it.each<[string, unknown, CryptoErrorCode, string?]>([
    ["a value that is not text", 7, "BAD_FORMAT"],
    ["null", null, "BAD_FORMAT"],
    ["another tag", `v2.${nonce}.${box}`, "BAD_FORMAT"],
    ["two parts", `v1.${nonce}`, "BAD_FORMAT"],
    ["four parts", `v1.${nonce}.${box}.`, "BAD_FORMAT"],
    ["a star in the nonce", `v1.${nonce.slice(1)}*.${box}`, "BAD_ENCODING"],
    ["a star in the box", `v1.${nonce}.*${box.slice(1)}`, "BAD_ENCODING"],
    ["another wrapping key", known.text, "UNWRAP_FAILED", known.key],
    ["a tampered box", `v1.${nonce}.${flipped}`, "UNWRAP_FAILED"],
    ["a short nonce", `v1.${nonce.slice(4)}.${box}`, "UNWRAP_FAILED"],
    ["an empty box", `v1.${nonce}.`, "UNWRAP_FAILED"],
    ["a short wrapping key", known.text, "UNWRAP_FAILED", "AAAA"],
  ])("refuses %s", async (_why, text, code, wrappingKey = known.wrappingKey) => {
    expect(await codeOf(async () => unwrapWithKey(text, await b64(wrappingKey)))).toBe(code);
  });
});

describe("SealedValue", () => {
  const known = vectors.sealedValue;
  const pair = async () => ({ publicKey: await b64(known.publicKey), privateKey: await b64(known.privateKey) });

  it("opens the known text made by native libsodium", async () => {
    expect(await openSealed(known.text, await pair())).toEqual(await b64(known.value));
  });

  it("seals a 32-byte key into 110 characters that open with the pair only", async () => {
    const recipient = await newBoxKeyPair();
    const key = await randomKey();
    const sealed = await sealTo(recipient.publicKey, key);
    expect(sealed).toHaveLength(110);
    expect(await openSealed(sealed, recipient)).toEqual(key);
    expect(await codeOf(async () => openSealed(sealed, await newBoxKeyPair()))).toBe("UNWRAP_FAILED");
  });

  const [, body] = known.text.split(".") as [string, string];
  it.each<[string, unknown, CryptoErrorCode]>([
    ["a value that is not text", undefined, "BAD_FORMAT"],
    ["three parts", `v1.${body}.x`, "BAD_FORMAT"],
    ["one part", body, "BAD_FORMAT"],
    ["another tag", `V1.${body}`, "BAD_FORMAT"],
    ["a star in the box", `v1.*${body.slice(1)}`, "UNWRAP_FAILED"],
    ["a short box", `v1.${body.slice(0, 40)}`, "UNWRAP_FAILED"],
  ])("refuses %s", async (_why, text, code) => {
    expect(await codeOf(async () => openSealed(text, await pair()))).toBe(code);
  });

  it("answers UNWRAP_FAILED for a pair that is not a key pair", async () => {
    expect(await codeOf(() => openSealed(known.text, null as never))).toBe("UNWRAP_FAILED");
  });
});

describe("EncryptedJson", () => {
  const known = vectors.encryptedJson;

  it("decrypts the known text made by native libsodium", async () => {
    expect(await decryptJson(await b64(known.key), known.context, known.text)).toEqual({
      name: "Café é",
      n: [1, 2.5, null],
    });
  });

  it("encrypts the same value twice into different texts that both decrypt", async () => {
    const key = await randomKey();
    const value = { a: "ünï", b: [1, { c: null }], "__proto__": 5 };
    const texts = [await encryptJson(key, "item-1", value), await encryptJson(key, "item-1", value)];
    expect(texts[0]).not.toBe(texts[1]);
    for (const text of texts) {
      expect(text).toMatch(/^v1\.[A-Za-z0-9_-]{32}\.[A-Za-z0-9_-]+$/);
      expect(await decryptJson(key, "item-1", text)).toEqual(value);
    }
  });

  it.each([null, 0, "text", [1, 2], true])("round-trips %j", async (value) => {
    const key = await randomKey();
    expect(await decryptJson(key, "user-prefs", await encryptJson(key, "user-prefs", value))).toEqual(value);
  });

  it("refuses a value with no JSON form", async () => {
    await expect(encryptJson(await randomKey(), "x", undefined)).rejects.toThrow(TypeError);
  });

  // A missing id must not quietly bind a record to "" (or to "null", "7"): such records could be
  // swapped for one another, and decryptJson, which wants text, would never read them back.
  it.each([undefined, null, 7, { id: "item-1" }])("refuses to encrypt under a context %j that is not text", async (context) => {
    await expect(encryptJson(await randomKey(), context as unknown as string, { a: 1 })).rejects.toThrow(TypeError);
  });

  const [, nonce, ciphertext] = known.text.split(".") as [string, string, string];
  it.each<[string, unknown, CryptoErrorCode, { key?: string; context?: string }?]>([
    ["a value that is not text", {}, "BAD_FORMAT"],
    ["two parts", `v1.${nonce}`, "BAD_FORMAT"],
    ["four parts", `v1.${nonce}.${ciphertext}.x`, "BAD_FORMAT"],
    ["another tag", `v0.${nonce}.${ciphertext}`, "BAD_FORMAT"],
    ["another context", known.text, "DECRYPT_FAILED", { context: "cache:item:7d3c" }],
    ["an empty context", known.text, "DECRYPT_FAILED", { context: "" }],
    ["another key", known.text, "DECRYPT_FAILED", { key: vectors.wrappedKey.wrappingKey }],
    ["an undecodable nonce", `v1.${nonce.slice(1)}=.${ciphertext}`, "DECRYPT_FAILED"],
    ["an undecodable ciphertext", `v1.${nonce}.${ciphertext}+`, "DECRYPT_FAILED"],
    ["a cut ciphertext", `v1.${nonce}.${ciphertext.slice(0, 20)}`, "DECRYPT_FAILED"],
    ["a plaintext that is not UTF-8", vectors.encryptedBadUtf8, "CORRUPT_ITEM"],
    ["a plaintext that is not JSON", vectors.encryptedNotJson, "CORRUPT_ITEM"],
    ["a plaintext behind a byte-order mark", vectors.encryptedBomJson, "CORRUPT_ITEM"],
  ])("refuses %s", async (_why, text, code, change = {}) => {
    const key = await b64(change.key ?? known.key);
    expect(await codeOf(() => decryptJson(key, change.context ?? known.context, text))).toBe(code);
  });

  it("carries the fixed name and message on each failure", async () => {
    const error = await decryptJson(await b64(known.key), "elsewhere", known.text).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CryptoError);
    expect(error).toMatchObject({
      name: "CryptoError",
      code: "DECRYPT_FAILED",
      message: "Item could not be decrypted (wrong key, wrong item, or tampered data)",
    });
  });
});
