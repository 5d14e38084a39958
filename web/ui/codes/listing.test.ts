import { describe, expect, it } from "vitest";
import type { CodeList, CodeRow } from "../../core";
import { ancestry, countsBelow, draggedIds, emptyText, folderPath, listedRows, placeShown, tilesOf, type Place } from "./listing";

const folder = (id: string, name: string, parentId: string | null = null): CodeList => ({ id, name, parentId, vaultId: "v", canEdit: true });
const row = (id: string, folderId: string, name: string, account = "", favourite = false): CodeRow => ({
  id, folderId, name, account, favourite, code: "123456", remaining: 20, period: 30, valid: true,
});

const folders = [folder("work", "Work"), folder("team", "Team", "work"), folder("home", "Home stuff"), folder("f10", "Folder 10"), folder("f9", "Folder 9")];
const rows = [
  row("g", "work", "GitHub", "me@work.example", true),
  row("s", "team", "Slack", "me@team.example"),
  row("b", "home", "Bank", "Savings", true),
];

describe("what is listed", () => {
  const cases: [string, Place, string, string[]][] = [
    ["home lists favourites", "home", "", ["g", "b"]],
    ["all lists every row", "all", "", ["g", "s", "b"]],
    ["a folder lists its own rows only", { folder: "work" }, "", ["g"]],
    ["a search looks across every place", { folder: "home" }, "slack", ["s"]],
    ["a search matches name and account together", "home", "hub me@", ["g"]],
    ["a search ignores case and blanks around it", "all", "  SAVINGS ", ["b"]],
    ["a blank search is no search", "home", "   ", ["g", "b"]],
  ];
  it.each(cases)("%s", (_, place, search, ids) => {
    expect(listedRows(rows, place, search).map((r) => r.id)).toEqual(ids);
  });

  it("falls back to home when the chosen folder is gone", () => {
    expect(placeShown({ folder: "gone" }, folders)).toBe("home");
    expect(placeShown({ folder: "team" }, folders)).toEqual({ folder: "team" });
    expect(placeShown("all", folders)).toBe("all");
  });
});

describe("empty texts", () => {
  it.each([
    ["not read yet", undefined, "home", "", null],
    ["home hint", rows, "home", "", "Search above, or open All or a folder. Star a code to keep it here."],
    ["no match", rows, "home", "zzz", "No codes match."],
    ["empty folder", rows, { folder: "f9" }, "", "No codes in this folder yet."],
    ["no codes at all", [], "all", "", "No codes yet. Add accounts to see their codes here."],
  ] as [string, CodeRow[] | undefined, Place, string, string | null][])("%s", (_, list, place, search, text) => {
    expect(emptyText(list, 0, place, search)?.text ?? null).toBe(text);
  });
});

describe("folders", () => {
  it("tiles: top folders at home sorted by number-aware name, children in a folder, none in all", () => {
    expect(tilesOf(folders, "home").map((f) => f.name)).toEqual(["Folder 9", "Folder 10", "Home stuff", "Work"]);
    expect(tilesOf(folders, { folder: "work" }).map((f) => f.id)).toEqual(["team"]);
    expect(tilesOf(folders, "all")).toEqual([]);
  });

  it("counts a folder's own codes and those below it", () => {
    const counts = countsBelow(rows, folders);
    expect(counts.get("work")).toBe(2);
    expect(counts.get("team")).toBe(1);
    expect(counts.get("f9") ?? 0).toBe(0);
  });

  it("paths run from the top down and stop on a parent loop", () => {
    expect(folderPath(folders, "team")).toBe("Work › Team");
    const loop = [folder("a", "A", "b"), folder("b", "B", "a")];
    expect(ancestry(loop, "a").length).toBe(32);
  });

  it.each([
    ['["a","b"]', ["a", "b"]],
    ['["a",3,null]', ["a"]],
    ['{"a":1}', []],
    ["not json", []],
    ["", []],
  ])("dragged ids from %j", (data, ids) => {
    expect(draggedIds(data)).toEqual(ids);
  });
});
