import { describe, expect, it } from "vitest";
import type { AuthReadAnswer } from "../../core";
import { addedLine, foundLine, freshLabel, nothingFresh, targetFolder } from "./add-texts";

const read = (over: Partial<AuthReadAnswer>): AuthReadAnswer => ({ fresh: [], dupes: 0, skipped: 0, folders: [], ...over });
const choices = [
  { id: "a", name: "A", isDefault: false },
  { id: "d", name: "D", isDefault: true },
];

describe("add texts", () => {
  it.each([
    [read({ fresh: [{ issuer: "x", account: "" }] }), "Found 1 new account:"],
    [read({ fresh: [{ issuer: "x", account: "" }, { issuer: "", account: "y" }], dupes: 1, skipped: 1 }), "Found 2 new accounts, 1 already here, 1 counter-based skipped:"],
  ])("found line %#", (answer, line) => {
    expect(foundLine(answer)).toBe(line);
  });

  it.each([
    [{ added: 1, dupes: 0, skipped: 0 }, "Added 1 account."],
    [{ added: 2, dupes: 1, skipped: 3 }, "Added 2 accounts. 1 already here. 3 could not be brought over (counter-based)."],
  ])("added line %#", (result, line) => {
    expect(addedLine(result)).toBe(line);
  });

  it("nothing fresh: duplicates only, or nothing at all", () => {
    expect(nothingFresh(read({ dupes: 2 }))).toBe("Those accounts are already here.");
    expect(nothingFresh(read({}))).toBe("Nothing to add.");
  });

  it.each([
    ["the chosen folder when offered", "a", "a"],
    ["else the default", "elsewhere", "d"],
    ["else the default with no choice", null, "d"],
  ])("target: %s", (_, chosen, target) => {
    expect(targetFolder(read({ folders: choices }), chosen)).toBe(target);
  });

  it("target: the first without a default, none without folders", () => {
    expect(targetFolder(read({ folders: [choices[0]!] }), null)).toBe("a");
    expect(targetFolder(read({}), "a")).toBeNull();
  });

  it("labels fresh accounts by issuer, account, or position", () => {
    expect(freshLabel({ issuer: "Git", account: "me" }, 0)).toBe("Git");
    expect(freshLabel({ issuer: "", account: "me" }, 0)).toBe("me");
    expect(freshLabel({ issuer: "", account: "" }, 2)).toBe("account 3");
  });
});
