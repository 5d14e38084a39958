import { describe, expect, it } from "vitest";
import { CryptoError } from "../../crypto";
import { log2Big, passwordEntropyBits } from "./entropy";
import { effLargeWordList, generatePassphrase, generatePassword, type GeneratorPolicy, type PasswordOptions } from "./index";
import { drawPassword } from "./password";

const lower = /[a-z]/u;
const upper = /[A-Z]/u;
const digit = /[0-9]/u;
const symbol = /[!#$%&*+\-=?@^_]/u;

async function failure(run: () => Promise<unknown>): Promise<{ name: string; code: string; message: string }> {
  try {
    await run();
  } catch (error) {
    expect(error).toBeInstanceOf(CryptoError);
    const { name, code, message } = error as { name: string; code: string; message: string };
    return { name, code, message };
  }
  throw new Error("expected a failure");
}

/**
 * Chi-square statistic of observed counts against a uniform expectation, and the value it
 * exceeds with probability about 1e-9 (Wilson-Hilferty, z = 6): a fair source fails this
 * check about once in a billion runs, a modulo-biased one every time.
 */
function chiSquare(counts: readonly number[]): { statistic: number; limit: number } {
  const total = counts.reduce((a, b) => a + b, 0);
  const expected = total / counts.length;
  const statistic = counts.reduce((sum, c) => sum + (c - expected) ** 2 / expected, 0);
  const df = counts.length - 1;
  const limit = df * (1 - 2 / (9 * df) + 6 * Math.sqrt(2 / (9 * df))) ** 3;
  return { statistic, limit };
}

describe("passwords", () => {
  it("defaults to 20 characters holding every kind", async () => {
    for (let i = 0; i < 50; i++) {
      const { password } = await generatePassword();
      expect(password).toHaveLength(20);
      for (const kind of [lower, upper, digit, symbol]) expect(password).toMatch(kind);
    }
  });

  it.each<[string, PasswordOptions, GeneratorPolicy | undefined, number, RegExp]>([
    ["option length", { length: 8 }, undefined, 8, /^[a-zA-Z0-9!#$%&*+\-=?@^_]+$/u],
    ["policy minimum above the option", { length: 20 }, { minLength: 24 }, 24, /./u],
    ["option above the policy minimum", { length: 30 }, { minLength: 24 }, 30, /./u],
    ["longest", { length: 128 }, undefined, 128, /./u],
    ["policy switches symbols on", { symbols: false, lower: false, upper: false, digits: false }, { requireClasses: ["symbols"] }, 20, /^[!#$%&*+\-=?@^_]+$/u],
    ["only digits without look-alikes", { lower: false, upper: false, symbols: false, avoidLookAlikes: true }, undefined, 20, /^[2-9]+$/u],
    ["no look-alikes", { length: 128, avoidLookAlikes: true }, undefined, 128, /^[^Il1O0o]+$/u],
    ["capitals only", { lower: false, digits: false, symbols: false }, null as unknown as undefined, 20, /^[A-Z]+$/u],
  ])("%s", async (_, options, policy, length, pattern) => {
    const { password } = await generatePassword(options, policy);
    expect(password).toHaveLength(length);
    expect(password).toMatch(pattern);
  });

  it("holds a required kind even when the options leave it out", async () => {
    for (let i = 0; i < 20; i++) {
      const { password } = await generatePassword({ length: 8, symbols: false }, { requireClasses: ["symbols"] });
      expect(password).toMatch(symbol);
    }
  });

  it.each<[PasswordOptions, GeneratorPolicy | undefined, string]>([
    [{ length: 7 }, undefined, "Length must be 8-128"],
    [{ length: 129 }, undefined, "Length must be 8-128"],
    [{ length: 20.5 }, undefined, "Length must be 8-128"],
    [{ length: 20 }, { minLength: 200 }, "Length must be 8-128"],
    [{ lower: false, upper: false, digits: false, symbols: false }, undefined, "Choose at least one kind of character"],
    [{}, { requireClasses: ["emoji"] }, "Policy classes must be among lower, upper, digits, symbols"],
    [{}, { requireClasses: "lower" as unknown as string[] }, "Policy classes must be among lower, upper, digits, symbols"],
    [{}, { minWords: -1 }, "Policy minimums must be whole numbers"],
    [{}, { minLength: 2.5 }, "Policy minimums must be whole numbers"],
    [{}, { minLength: "9" as unknown as number }, "Policy minimums must be whole numbers"],
  ])("refuses %j with policy %j", async (options, policy, message) => {
    expect(await failure(() => generatePassword(options, policy))).toEqual({ name: "CryptoError", code: "BAD_OPTIONS", message });
  });

  it("draws again until every chosen kind occurs", () => {
    // Digits and symbols, 8 characters: the first draw is all digits, the second mixes.
    const script = [...Array(8).fill(0), 0, 10, 1, 11, 2, 12, 3, 13];
    const result = drawPassword({ length: 8, lower: false, upper: false }, undefined, () => script.shift()!);
    expect(result.password).toBe("0!1#2$3%");
    expect(script).toEqual([]);
  });

  it("chooses every character uniformly", async () => {
    const alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-=?@^_";
    const counts = new Array<number>(alphabet.length).fill(0);
    // At 128 characters a draw lacking some kind (and so redrawn) is rarer than 1e-7.
    for (let i = 0; i < 2000; i++) {
      for (const ch of (await generatePassword({ length: 128 })).password) counts[alphabet.indexOf(ch)]!++;
    }
    expect(counts.every((c) => c > 0)).toBe(true);
    const { statistic, limit } = chiSquare(counts);
    expect(statistic).toBeLessThan(limit);
  }, 120_000);
});

describe("password strength", () => {
  it.each<[string, PasswordOptions, number]>([
    ["8 digits", { length: 8, lower: false, upper: false, symbols: false }, Math.log2(10 ** 8)],
    ["8 digits without look-alikes", { length: 8, lower: false, upper: false, symbols: false, avoidLookAlikes: true }, 24],
    ["16 small letters", { length: 16, upper: false, digits: false, symbols: false }, Math.log2(26 ** 16)],
    // 52^8 - 2 x 26^8 strings hold both kinds of letter.
    ["8 letters of both cases", { length: 8, digits: false, symbols: false }, Math.log2(52 ** 8 - 2 * 26 ** 8)],
  ])("%s", async (_, options, bits) => {
    expect((await generatePassword(options)).entropyBits).toBeCloseTo(bits, 10);
  });

  it("counts exactly by inclusion and exclusion", () => {
    // Over {a} and {b}, 3 characters: 8 strings, 2 of them lack a kind.
    expect(passwordEntropyBits([1, 1], 3)).toBeCloseTo(Math.log2(6), 12);
    // Three one-letter kinds in 3 characters: only the 3! orderings hold all of them.
    expect(passwordEntropyBits([1, 1, 1], 3)).toBeCloseTo(Math.log2(6), 12);
  });

  it("stays below the plain figure when kinds are required", async () => {
    const { entropyBits } = await generatePassword({ length: 20, digits: false, symbols: false });
    expect(entropyBits).toBeLessThan(20 * Math.log2(52));
    expect(entropyBits).toBeGreaterThan(20 * Math.log2(52) - 0.001);
    const all = await generatePassword({ length: 128 });
    expect(all.entropyBits).toBeLessThan(128 * Math.log2(75));
    expect(all.entropyBits).toBeGreaterThan(128 * Math.log2(75) - 1e-6);
  });

  it("takes log2 of numbers far past a double's precision", () => {
    expect(log2Big(2n ** 200n)).toBe(200);
    expect(log2Big(3n * 2n ** 100n)).toBeCloseTo(100 + Math.log2(3), 12);
    expect(log2Big(75n ** 128n)).toBeCloseTo(128 * Math.log2(75), 9);
  });
});

describe("passphrases", () => {
  const words = new Set(effLargeWordList);

  it("uses the EFF large word list in its published order", () => {
    expect(effLargeWordList).toHaveLength(7776);
    expect(words.size).toBe(7776);
    expect([effLargeWordList[0], effLargeWordList[1], effLargeWordList[7775]]).toEqual(["abacus", "abdomen", "zoom"]);
    expect(effLargeWordList.filter((w) => w.includes("-"))).toEqual(["drop-down", "felt-tip", "t-shirt", "yo-yo"]);
  });

  it("defaults to five words joined by hyphens", async () => {
    const { passphrase, entropyBits } = await generatePassphrase();
    // Hyphenated words make splitting ambiguous, so check with a separator that no word holds.
    expect(passphrase.length).toBeGreaterThan(0);
    expect(entropyBits).toBeCloseTo(5 * Math.log2(7776), 12);
    const spaced = await generatePassphrase({ separator: " " });
    const parts = spaced.passphrase.split(" ");
    expect(parts).toHaveLength(5);
    for (const part of parts) expect(words.has(part)).toBe(true);
  });

  it("capitalises every word and adds one digit to one word", async () => {
    for (let i = 0; i < 30; i++) {
      const { passphrase, entropyBits } = await generatePassphrase({ separator: " ", capitalise: true, addNumber: true });
      const parts = passphrase.split(" ");
      expect(parts).toHaveLength(5);
      expect(passphrase.match(/[0-9]/gu)).toHaveLength(1);
      const withDigit = parts.filter((p) => /[0-9]$/u.test(p));
      expect(withDigit).toHaveLength(1);
      for (const part of parts) {
        const word = part.replace(/[0-9]$/u, "");
        expect(word[0]).toBe(word[0]!.toUpperCase());
        expect(words.has(word[0]!.toLowerCase() + word.slice(1))).toBe(true);
      }
      expect(entropyBits).toBeCloseTo(5 * Math.log2(7776) + Math.log2(10) + Math.log2(5), 12);
    }
  });

  it("honours the policy's minimum of words and ignores its other minimums", async () => {
    const { passphrase } = await generatePassphrase({ words: 4, separator: "/" }, { minWords: 7, minLength: 200, requireClasses: ["digits"] });
    expect(passphrase.split("/")).toHaveLength(7);
  });

  it.each<[number, GeneratorPolicy | undefined, string]>([
    [2, undefined, "Use 3-20 words"],
    [21, undefined, "Use 3-20 words"],
    [5, { minWords: 21 }, "Use 3-20 words"],
    [5, { minWords: 2.5 }, "Policy minimums must be whole numbers"],
    [5, { requireClasses: ["Lower"] }, "Policy classes must be among lower, upper, digits, symbols"],
  ])("refuses %d words with policy %j", async (count, policy, message) => {
    expect(await failure(() => generatePassphrase({ words: count }, policy))).toEqual({ name: "CryptoError", code: "BAD_OPTIONS", message });
  });

  // 240,000 draws: well over the default time limit on a loaded machine.
  it("chooses every word uniformly", async () => {
    const index = new Map(effLargeWordList.map((w, i) => [w, i]));
    const counts = new Array<number>(7776).fill(0);
    for (let i = 0; i < 12000; i++) {
      for (const word of (await generatePassphrase({ words: 20, separator: " " })).passphrase.split(" ")) {
        counts[index.get(word)!]!++;
      }
    }
    const { statistic, limit } = chiSquare(counts);
    expect(statistic).toBeLessThan(limit);
  }, 120_000);
});
