import { describe, expect, it } from "vitest";
import type { CodeRow } from "../../core";
import { avatarLetter, groupCode, needsReload, secondsLeft } from "./code-time";

const row = (over: Partial<CodeRow>): CodeRow => ({
  id: "a", folderId: "f", name: "n", account: "", favourite: false, code: "123456", remaining: 10, period: 30, valid: true, ...over,
});

describe("seconds left", () => {
  it.each([
    ["just answered", 10, 0, 10],
    ["part of a second later", 10, 999, 10],
    ["whole seconds later", 10, 3_000, 7],
    ["run out", 10, 10_000, 0],
    ["long after", 10, 60_000, 0],
    ["clock behind the answer", 10, -2_000, 10],
  ])("%s", (_, remaining, elapsed, expected) => {
    expect(secondsLeft(row({ remaining }), 1_000_000, 1_000_000 + elapsed)).toBe(expected);
  });

  it("is 0 for a row whose secret is not valid", () => {
    expect(secondsLeft(row({ valid: false, remaining: 20 }), 0, 0)).toBe(0);
  });
});

describe("reload", () => {
  it("is due when a valid row reaches 0, never for invalid rows", () => {
    const invalid = row({ id: "bad", valid: false, remaining: 0 });
    expect(needsReload([invalid, row({ remaining: 5 })], 0, 4_999)).toBe(false);
    expect(needsReload([invalid, row({ remaining: 5 })], 0, 5_000)).toBe(true);
    expect(needsReload([invalid], 0, 100_000)).toBe(false);
  });
});

describe("code grouping", () => {
  it.each([
    ["123456", "123 456"],
    ["1234567", "123 4567"],
    ["12345678", "123 45678"],
    ["123", "123"],
    ["ABCDEF", "ABCDEF"],
    ["12a456", "12a456"],
    ["", ""],
  ])("%s → %s", (code, shown) => {
    expect(groupCode(code)).toBe(shown);
  });
});

describe("avatar letter", () => {
  it.each([
    ["  github", "G"],
    ["", "?"],
    ["   ", "?"],
    ["éclair", "É"],
    ["😀 fun", "😀"],
  ])("%j → %s", (name, letter) => {
    expect(avatarLetter(name)).toBe(letter);
  });
});
