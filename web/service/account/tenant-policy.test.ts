import { describe, expect, it } from "vitest";
import { defaultPolicy, normalisePolicy, type TenantPolicy } from "./tenant-policy";

const DEFAULTS = defaultPolicy();

describe("normalisePolicy", () => {
  it.each<[string, unknown]>([
    ["null", null],
    ["a text", "policy"],
    ["a number", 7],
    ["a list", [1, 2]],
    ["undefined", undefined],
  ])("%s gives every default with version 0", (_, value) => {
    expect(normalisePolicy(value)).toEqual(DEFAULTS);
  });

  it("keeps a policy whose every value is in range", () => {
    const policy: TenantPolicy = {
      version: 2_147_483_647,
      minLength: 128,
      minWords: 20,
      requireClasses: ["lower", "upper", "digits", "symbols"],
      clipClearSeconds: 300,
      hibp: false,
      masterPasswordMinScore: 4,
      exportAllowed: false,
      maxDevices: 1000,
    };
    expect(normalisePolicy({ ...policy, extra: "ignored" })).toEqual(policy);
  });

  // Each value outside its range, or of another type, is replaced by the default, never clamped.
  it.each<[keyof TenantPolicy, unknown, unknown]>([
    ["version", 0, 0],
    ["version", 1, 1],
    ["version", 2_147_483_648, 0],
    ["version", 3.5, 0],
    ["version", "4", 0],
    ["minLength", 129, 0],
    ["minLength", -1, 0],
    ["minLength", 12, 12],
    ["minWords", 21, 0],
    ["minWords", 6, 6],
    ["clipClearSeconds", 5, 30],
    ["clipClearSeconds", 9, 30],
    ["clipClearSeconds", 10, 10],
    ["clipClearSeconds", 301, 30],
    ["clipClearSeconds", 45.5, 30],
    ["hibp", "false", true],
    ["hibp", false, false],
    ["masterPasswordMinScore", 5, 0],
    ["masterPasswordMinScore", 3, 3],
    ["exportAllowed", 0, true],
    ["maxDevices", 0, null],
    ["maxDevices", 1, 1],
    ["maxDevices", 1001, null],
    ["maxDevices", null, null],
    ["requireClasses", ["symbols", "lower", "emoji"], ["lower", "symbols"]],
    ["requireClasses", ["digits", "digits", "upper"], ["upper", "digits"]],
    ["requireClasses", "lower", []],
    ["requireClasses", [["lower"]], []],
  ])("%s %j becomes %j", (field, given, expected) => {
    expect(normalisePolicy({ version: 3, [field]: given })[field]).toEqual(expected);
  });

  it("reads only the policy's own members", () => {
    const inherited = Object.create({ minLength: 20, version: 9 }) as object;
    expect(normalisePolicy(inherited)).toEqual(DEFAULTS);
    expect(normalisePolicy(JSON.parse('{"__proto__":{"minLength":20},"version":2}'))).toEqual({ ...DEFAULTS, version: 2 });
  });
});
