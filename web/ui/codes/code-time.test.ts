import { describe, expect, it } from "vitest";
import type { CodeRow } from "../../core";
import { avatarLetter, firstRunOut, groupCode, secondsLeft, secondsSince } from "./code-time";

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
    expect(secondsLeft(row({ remaining }), secondsSince(1_000_000, 1_000_000 + elapsed))).toBe(expected);
  });

  it("is 0 for a row whose secret is not valid", () => {
    expect(secondsLeft(row({ valid: false, remaining: 20 }), 0)).toBe(0);
  });
});

describe("when the list must be read again", () => {
  it.each([
    ["the fewest seconds of the valid rows", [row({ remaining: 9 }), row({ remaining: 4 }), row({ remaining: 30 })], 4],
    ["invalid rows never count", [row({ valid: false, remaining: 0 }), row({ remaining: 5 })], 5],
    ["a row already out of time", [row({ remaining: 0 })], 0],
    ["never with only invalid rows", [row({ valid: false, remaining: 0 })], null],
    ["never with no rows", [], null],
  ])("%s", (_, rows, expected) => {
    expect(firstRunOut(rows)).toBe(expected);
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
