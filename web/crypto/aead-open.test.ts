import { describe, expect, it } from "vitest";
import { SCRATCH_BYTES, openThroughWrapper, openXChaCha20Poly1305, scratchBytesForTest } from "./aead-open";
import { decodeUrlSafeNoPadding, decodeUrlSafeNoPaddingInto, encodeUrlSafeNoPadding } from "./base64url-codec";
import { decryptJson, encryptJson } from "./encrypted-json";
import { CryptoError } from "./errors";
import { type Sodium, sodiumReady } from "./sodium";

const key = Uint8Array.from({ length: 32 }, (_, i) => i + 1);
const otherKey = Uint8Array.from({ length: 32 }, (_, i) => 200 - i);
const nonce = Uint8Array.from({ length: 24 }, (_, i) => 7 * i);

function seal(sodium: Sodium, plaintext: Uint8Array, context: string, withKey = key): string {
  const ad = new TextEncoder().encode(context);
  const ciphertext = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, ad, null, nonce, withKey);
  return encodeUrlSafeNoPadding(ciphertext);
}

function flipLastByte(text: string): string {
  const bytes = decodeUrlSafeNoPadding(text);
  bytes[bytes.length - 1]! ^= 1;
  return encodeUrlSafeNoPadding(bytes);
}

type Outcome = number[] | "refused";

function outcome(open: () => Uint8Array): Outcome {
  try {
    return [...open()];
  } catch {
    return "refused";
  }
}

interface Case {
  name: string;
  text: string;
  context: string;
  key: Uint8Array;
  nonce?: Uint8Array;
  opens: boolean;
}

function cases(sodium: Sodium): Case[] {
  const small = new TextEncoder().encode('{"name":"Bank","password":"hunter2"}');
  const large = Uint8Array.from({ length: SCRATCH_BYTES }, (_, i) => (i * 31) & 255);
  const good = seal(sodium, small, "item-1");
  return [
    { name: "good", text: good, context: "item-1", key, opens: true },
    { name: "tampered tag", text: flipLastByte(good), context: "item-1", key, opens: false },
    { name: "wrong key", text: good, context: "item-1", key: otherKey, opens: false },
    { name: "wrong context", text: good, context: "item-2", key, opens: false },
    { name: "empty plaintext", text: seal(sodium, new Uint8Array(0), ""), context: "", key, opens: true },
    { name: "non-ASCII context", text: seal(sodium, small, "cache:é€😀"), context: "cache:é€😀", key, opens: true },
    { name: "lone surrogate in the context", text: seal(sodium, small, "a\uD800b"), context: "a\uD800b", key, opens: true },
    { name: "large (wrapper)", text: seal(sodium, large, "doc"), context: "doc", key, opens: true },
    { name: "large, tampered", text: flipLastByte(seal(sodium, large, "doc")), context: "doc", key, opens: false },
    { name: "shorter than the tag", text: encodeUrlSafeNoPadding(new Uint8Array(15)), context: "item-1", key, opens: false },
    { name: "empty text", text: "", context: "item-1", key, opens: false },
    { name: "not base64url", text: good.slice(0, -4) + "a+b=", context: "item-1", key, opens: false },
    { name: "short key", text: good, context: "item-1", key: key.subarray(0, 31), opens: false },
    { name: "short nonce", text: good, context: "item-1", key, nonce: nonce.subarray(0, 23), opens: false },
  ];
}

describe("XChaCha20-Poly1305 decryption on the WebAssembly heap", () => {
  it("gives the wrapper's bytes and refusals for every case, and leaves the scratch block zeroed", async () => {
    const sodium = await sodiumReady();
    for (const c of cases(sodium)) {
      const fast = outcome(() => openXChaCha20Poly1305(sodium, c.text, c.context, c.nonce ?? nonce, c.key));
      const wrapper = outcome(() => openThroughWrapper(sodium, c.text, c.context, c.nonce ?? nonce, c.key));
      expect(fast, c.name).toEqual(wrapper);
      expect(fast !== "refused", c.name).toBe(c.opens);
      expect(scratchBytesForTest()?.every((b) => b === 0), c.name).toBe(true);
    }
  });

  it("returns a copy that later calls do not change", async () => {
    const sodium = await sodiumReady();
    const first = openXChaCha20Poly1305(sodium, seal(sodium, Uint8Array.of(1, 2, 3), "a"), "a", nonce, key);
    openXChaCha20Poly1305(sodium, seal(sodium, Uint8Array.of(9, 9, 9), "a"), "a", nonce, key);
    expect([...first]).toEqual([1, 2, 3]);
  });

  it("keeps working after libsodium's memory has grown", async () => {
    const sodium = await sodiumReady();
    const text = seal(sodium, Uint8Array.of(4, 5, 6), "grow");
    expect([...openXChaCha20Poly1305(sodium, text, "grow", nonce, key)]).toEqual([4, 5, 6]);
    const lib = (sodium as unknown as { libsodium: { HEAPU8: Uint8Array; _malloc(n: number): number; _free(p: number): void } }).libsodium;
    const before = lib.HEAPU8.buffer;
    const big = lib._malloc(lib.HEAPU8.length + 1024 * 1024);
    expect(big).not.toBe(0);
    lib._free(big);
    expect(lib.HEAPU8.buffer).not.toBe(before);
    expect([...openXChaCha20Poly1305(sodium, text, "grow", nonce, key)]).toEqual([4, 5, 6]);
    expect(scratchBytesForTest()?.every((b) => b === 0)).toBe(true);
  });

  it("gives decryptJson the same values and error codes as before", async () => {
    const sodium = await sodiumReady();
    const value = { name: "Bank", notes: "ünïcode", n: [1, 2, 3] };
    const text = await encryptJson(key, "item-1", value);
    const [tag, nonceText, body] = text.split(".");
    const notJson = `v1.${encodeUrlSafeNoPadding(nonce)}.${seal(sodium, new TextEncoder().encode("{oops"), "item-1")}`;
    const table: [string, string, Uint8Array, unknown, unknown][] = [
      ["good", "item-1", key, text, value],
      ["tampered", "item-1", key, `${tag}.${nonceText}.${flipLastByte(body!)}`, "DECRYPT_FAILED"],
      ["wrong key", "item-1", otherKey, text, "DECRYPT_FAILED"],
      ["wrong context", "item-2", key, text, "DECRYPT_FAILED"],
      ["bad nonce text", "item-1", key, `${tag}.${nonceText}!.${body}`, "DECRYPT_FAILED"],
      ["missing part", "item-1", key, `${tag}.${body}`, "BAD_FORMAT"],
      ["not JSON inside", "item-1", key, notJson, "CORRUPT_ITEM"],
    ];
    for (const [name, context, withKey, encrypted, expected] of table) {
      const got = await decryptJson(withKey, context, encrypted).catch((e: unknown) =>
        e instanceof CryptoError ? e.code : e,
      );
      expect(got, name).toEqual(expected);
      expect(scratchBytesForTest()?.every((b) => b === 0), name).toBe(true);
    }
  });
});

describe("decoding base64url into a buffer", () => {
  it("writes at the offset, returns the length, and refuses a buffer without room", () => {
    const out = new Uint8Array(8).fill(0xee);
    expect(decodeUrlSafeNoPaddingInto("AQID", out, 2)).toBe(3);
    expect([...out]).toEqual([0xee, 0xee, 1, 2, 3, 0xee, 0xee, 0xee]);
    expect(() => decodeUrlSafeNoPaddingInto("AQIDBA", out, 5)).toThrow(RangeError);
    expect(decodeUrlSafeNoPaddingInto("", out, 8)).toBe(0);
  });
});
