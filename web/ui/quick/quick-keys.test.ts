import { describe, expect, it } from "vitest";
import { fieldToUse, movedSelection, quickKeyAction } from "./quick-keys";

const press = (key: string, mods: Partial<{ shiftKey: boolean; ctrlKey: boolean; altKey: boolean }> = {}) => ({
  key,
  shiftKey: false,
  ctrlKey: false,
  altKey: false,
  ...mods,
});

describe("quick window keys", () => {
  it.each([
    ["Escape", press("Escape"), true, { kind: "hide" }],
    ["Down", press("ArrowDown"), true, { kind: "move", by: 1 }],
    ["Up", press("ArrowUp"), true, { kind: "move", by: -1 }],
    ["Alt+Enter", press("Enter", { altKey: true }), true, { kind: "open" }],
    ["Enter", press("Enter"), true, { kind: "act", field: "password", type: false }],
    ["Shift+Enter", press("Enter", { shiftKey: true }), true, { kind: "act", field: "username", type: false }],
    ["Ctrl+Enter when typing is possible", press("Enter", { ctrlKey: true }), true, { kind: "act", field: "password", type: true }],
    ["Ctrl+Enter without typing copies", press("Enter", { ctrlKey: true }), false, { kind: "act", field: "password", type: false }],
    ["Ctrl+Shift+Enter types the user name", press("Enter", { ctrlKey: true, shiftKey: true }), true, { kind: "act", field: "username", type: true }],
    ["a letter is the field's own", press("a"), true, null],
  ])("%s", (_name, key, canType, action) => {
    expect(quickKeyAction(key, canType)).toEqual(action);
  });

  it.each([
    ["Down at the last row stays", 2, 1, 3, 2],
    ["Up at the first row stays", 0, -1, 3, 0],
    ["Down without rows selects none", 0, 1, 0, -1],
    ["Up without rows selects the first again", -1, -1, 0, 0],
  ] as const)("%s", (_name, at, by, rows, after) => {
    expect(movedSelection(at, by, rows)).toBe(after);
  });

  it("uses the first field when the wanted one is missing (fill-only login)", () => {
    expect(fieldToUse([{ field: "username" }, { field: "totp" }], "password")).toBe("username");
    expect(fieldToUse([{ field: "username" }, { field: "password" }], "password")).toBe("password");
    expect(fieldToUse([], "password")).toBeNull();
  });
});
