import { describe, expect, it } from "vitest";
import { decodeUrlSafeNoPadding, encodeUrlSafeNoPadding } from "./base64url-codec";
import { sodiumReady } from "./sodium";

// A small deterministic generator, so any disagreement can be replayed.
function generator(seed: number) {
  let state = seed >>> 0;
  return (bound: number) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % bound;
  };
}

function libsodiumDecode(sodium: Awaited<ReturnType<typeof sodiumReady>>, text: string): number[] | "refused" {
  if (text === "") return [];
  try {
    return [...sodium.from_base64(text, sodium.base64_variants.URLSAFE_NO_PADDING)];
  } catch {
    return "refused";
  }
}

function ourDecode(text: string): number[] | "refused" {
  try {
    return [...decodeUrlSafeNoPadding(text)];
  } catch {
    return "refused";
  }
}

describe("base64url codec against libsodium's URL-safe no-padding variant", () => {
  it("encodes every length from 0 to 200 bytes to the same text", async () => {
    const sodium = await sodiumReady();
    const next = generator(7);
    for (let length = 0; length <= 200; length++) {
      const bytes = Uint8Array.from({ length }, () => next(256));
      const expected = length === 0 ? "" : sodium.to_base64(bytes, sodium.base64_variants.URLSAFE_NO_PADDING);
      expect(encodeUrlSafeNoPadding(bytes)).toBe(expected);
      expect(decodeUrlSafeNoPadding(expected)).toEqual(bytes);
    }
  });

  it("accepts and refuses the same texts, decoding them alike", async () => {
    const sodium = await sodiumReady();
    const next = generator(11);
    const characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const strays = ["=", "+", "/", " ", "\n", "é", "\u0000", "."];
    let refused = 0;
    for (let round = 0; round < 4000; round++) {
      const length = next(12);
      let text = "";
      for (let i = 0; i < length; i++) {
        text += next(40) === 0 ? strays[next(strays.length)] : characters[next(characters.length)];
      }
      // Half the time end on a character whose low bits are zero, so short tails are often valid.
      if (text.length > 0 && next(2) === 0) text = text.slice(0, -1) + "AQgw"[next(4)];
      const ours = ourDecode(text);
      expect(ours, JSON.stringify(text)).toEqual(libsodiumDecode(sodium, text));
      if (ours === "refused") refused++;
    }
    // Both outcomes must actually occur for the comparison to mean anything.
    expect(refused).toBeGreaterThan(500);
    expect(refused).toBeLessThan(3500);
  });
});
