import { describe, expect, it } from "vitest";
import { wholeNumberProblem } from "./range";

describe("wholeNumberProblem", () => {
  const problem = "Enter a whole number from 1 to 480.";
  it.each([
    ["", null],
    ["  ", null],
    ["1", null],
    ["480", null],
    [" 30 ", null],
    ["0", problem],
    ["481", problem],
    ["-5", problem],
    ["2.5", problem],
    ["1e2", problem],
    ["abc", problem],
  ])("%j gives %j", (text, expected) => {
    expect(wholeNumberProblem(text, 1, 480)).toBe(expected);
  });
});
