import { describe, expect, it } from "vitest";
import type { BrowseAnswer, BrowseFolder, ItemRow } from "../types";
import { draggedIds, idsToMove, movedSentence, selectedSentence } from "./drop";
import { browseIndex, keptAgain, keptData } from "./kept-data";
import { ALL, HOME, resultsOf, searchKeyOf, tilesOf, trailOf } from "./places";
import { NO_SELECTION, type Selection, clickRow, dragStart } from "./selection";

function folder(id: string, name: string, parentId: string | null = null, vaultId: string | null = "home"): BrowseFolder {
  return { id, name, parentId, vaultId, kind: "list", path: name, shared: false, canEdit: true };
}
function row(id: string, folderId: string, title = id, extra: Partial<ItemRow> = {}): ItemRow {
  return { id, folderId, title, username: "", uri: "", folder: folderId, type: "login", ...extra };
}
function answer(folders: BrowseFolder[], items: ItemRow[], homeVaultId: string | null = "home"): BrowseAnswer {
  return { canDocuments: true, homeVaultId, folders, items, online: true };
}

// One top list "Passwords" with Work › Deep and Home below it; one list in another vault.
const nested = answer(
  [folder("top", "Passwords"), folder("work", "Work", "top"), folder("deep", "Deep", "work"), folder("home-l", "Home", "top"), folder("other", "Other", null, "shared")],
  [row("a", "top"), row("b", "work"), row("c", "deep"), row("d", "deep"), row("e", "other"), row("f", "home-l")],
);

describe("kept data and the tree", () => {
  it("hides other vaults' lists and logins when there is a home vault", () => {
    const kept = keptData(nested);
    expect(kept.folders.map((f) => f.id)).not.toContain("other");
    expect(kept.items.map((i) => i.id)).toEqual(["a", "b", "c", "d", "f"]);
  });

  it("keeps every vault's lists when the account has no Passwords vault", () => {
    const kept = keptData({ ...nested, homeVaultId: null });
    expect(kept.items).toHaveLength(6);
    const index = browseIndex(kept);
    expect(index.top).toBeNull();
    expect(index.roots.map((f) => f.name)).toEqual(["Other", "Passwords"]);
  });

  it("keeps the same data object when a reload finds nothing changed", () => {
    const kept = keptData(nested);
    // A fresh answer with equal content: new objects all through, as each load gives.
    const again = structuredClone(nested);
    expect(keptAgain(kept, again)).toBe(kept);
    expect(keptAgain(null, again)).toEqual(kept);
  });

  it.each<[string, (a: BrowseAnswer) => void]>([
    ["a title", (a) => (a.items[1]!.title = "Renamed")],
    ["a row's list", (a) => (a.items[1]!.folderId = "home-l")],
    ["a list path", (a) => (a.items[1]!.folder = "Elsewhere")],
    ["a row added", (a) => a.items.push(row("g", "work"))],
    ["a row removed", (a) => a.items.pop()],
    ["a field only the new row has", (a) => Object.assign(a.items[0]!, { extra: 1 })],
    ["a list renamed", (a) => (a.folders[1]!.name = "Job")],
    ["a list made read-only", (a) => (a.folders[1]!.canEdit = false)],
    ["going offline", (a) => (a.online = false)],
    ["documents turned off", (a) => (a.canDocuments = false)],
  ])("takes the new data when %s changed", (_, change) => {
    const kept = keptData(nested);
    const changed = structuredClone(nested);
    change(changed);
    const next = keptAgain(kept, changed);
    expect(next).not.toBe(kept);
    expect(next).toEqual(keptData(changed));
  });

  it("rolls counts up over nested lists", () => {
    const index = browseIndex(keptData(nested));
    expect(["top", "work", "deep", "home-l"].map((id) => index.count(id))).toEqual([5, 3, 2, 1]);
  });

  it("ends walks over parent links that form a loop", () => {
    const loop = answer([folder("x", "X", "y"), folder("y", "Y", "x")], [row("i", "x")]);
    const index = browseIndex(loop);
    // Both have a known parent, so neither is a root, yet counting and trails end.
    expect(index.count("x")).toBe(1);
    expect(trailOf(index, "x").map((c) => c.label)).toEqual(["Passwords", "Y", "X"]);
  });

  it.each([
    ["one root named Passwords is the top list", [folder("top", "Passwords"), folder("w", "Work", "top")], "top"],
    ["one root with another name is not", [folder("r", "Logins"), folder("w", "Work", "r")], null],
    ["two roots mean no top list", [folder("top", "Passwords"), folder("r", "Other")], null],
  ])("the top-list rule: %s", (_name, folders, top) => {
    expect(browseIndex(answer(folders, [])).top?.id ?? null).toBe(top);
  });
});

describe("places", () => {
  const index = browseIndex(keptData(nested));

  it("never shows the top list as a tile or crumb", () => {
    expect(tilesOf(index, HOME).map((t) => t.name)).toEqual(["All", "Home", "Work"]);
    expect(tilesOf(index, ALL).map((t) => t.name)).toEqual(["Home", "Work"]);
    expect(tilesOf(index, "work").map((t) => t.name)).toEqual(["Deep"]);
    expect(trailOf(index, "deep").map((c) => c.id)).toEqual([HOME, "work", "deep"]);
    expect(trailOf(index, ALL).map((c) => c.label)).toEqual(["Passwords", "All"]);
  });

  it("starts the trail at the root when there is no top list", () => {
    const noTop = browseIndex(answer([folder("r", "Logins"), folder("w", "Work", "r")], []));
    expect(trailOf(noTop, "w").map((c) => c.label)).toEqual(["Passwords", "Logins", "Work"]);
    expect(tilesOf(noTop, HOME).map((t) => t.name)).toEqual(["All", "Logins"]);
  });

  it.each([
    ["nothing at home without a search", HOME, "", []],
    ["everything in All", ALL, "", ["a", "b", "c", "d", "f"]],
    ["a list and the lists below it", "work", "", ["b", "c", "d"]],
    ["search at home over every row", HOME, "  D ", ["c", "d"]],
    ["search inside a list", "work", "b", ["b"]],
  ])("results: %s", (_name, place, query, ids) => {
    expect(resultsOf(index, place, searchKeyOf(query)).map((r) => r.id)).toEqual(ids);
  });

  it("searches title, user name, address and list path", () => {
    const rows = [row("t", "top", "Bank"), row("u", "top", "x", { username: "ADA@" }), row("w", "top", "y", { uri: "https://mail.example" }), row("p", "work", "z", { folder: "Passwords › Work" })];
    const searched = browseIndex(keptData(answer(nested.folders, rows)));
    for (const [key, id] of [["bank", "t"], ["ada@", "u"], ["mail.ex", "w"], ["› work", "p"]] as const) {
      expect(resultsOf(searched, HOME, key).map((r) => r.id)).toEqual([id]);
    }
  });
});

describe("selection", () => {
  const results = ["a", "b", "c", "d"].map((id) => ({ id }));
  const plain = { shift: false, toggle: false };
  const shift = { shift: true, toggle: false };
  const ctrl = { shift: false, toggle: true };
  const ids = (s: Selection) => [...s.selected].sort();

  it("selects a range from the anchor with Shift", () => {
    const first = clickRow(NO_SELECTION, "d", plain, results);
    expect(first.open).toBe("d");
    const range = clickRow(first.selection, "b", shift, results);
    expect(ids(range.selection)).toEqual(["b", "c", "d"]);
    expect(range.open).toBeNull();
  });

  it.each([
    ["without an anchor", NO_SELECTION],
    ["with the anchor filtered out", { selected: new Set(["z"]), anchor: "z" }],
  ])("treats Shift %s as a plain click", (_name, start) => {
    const outcome = clickRow(start, "c", shift, results);
    expect(ids(outcome.selection)).toEqual(["c"]);
    expect(outcome.selection.anchor).toBe("c");
    expect(outcome.open).toBe("c");
  });

  it("toggles with Ctrl, showing the item only when exactly one is left", () => {
    const one = clickRow(NO_SELECTION, "a", plain, results);
    const two = clickRow(one.selection, "c", ctrl, results);
    expect(ids(two.selection)).toEqual(["a", "c"]);
    expect(two.open).toBeNull();
    const back = clickRow(two.selection, "a", ctrl, results);
    expect(ids(back.selection)).toEqual(["c"]);
    expect(back.open).toBe("c");
  });

  it("empties the selection when Ctrl-clicking the only selected row", () => {
    const one = clickRow(NO_SELECTION, "a", plain, results);
    const none = clickRow(one.selection, "a", ctrl, results);
    expect(none.selection.selected.size).toBe(0);
    expect(none.open).toBeNull();
  });

  it("drags the selection from a selected row, else the row alone (selecting it)", () => {
    const two = { selected: new Set(["a", "b"]), anchor: "a" };
    expect(dragStart(two, "b").ids).toEqual(["a", "b"]);
    const other = dragStart(two, "c");
    expect(other.ids).toEqual(["c"]);
    expect(ids(other.selection)).toEqual(["c"]);
  });
});

describe("dropping rows onto a list", () => {
  const rows = [row("a", "work"), row("b", "home-l"), { ...row("c", "home-l"), canEdit: false }];

  it.each([
    ["onto their own list nothing moves", '["a"]', "work", []],
    ["unknown and not editable rows stay", '["a","zz","c","b"]', "deep", ["a", "b"]],
    ["repeated ids move once", '["b","b"]', "work", ["b"]],
    ["unreadable data is an empty list", "not json", "work", []],
    ["a non-array is an empty list", '{"id":"a"}', "work", []],
  ])("%s", (_name, data, target, moved) => {
    expect(idsToMove(draggedIds(data), rows, target)).toEqual(moved);
  });

  it("says singular and plural", () => {
    expect(movedSentence(1, "Passwords › Work")).toBe("Moved 1 password to Passwords › Work.");
    expect(movedSentence(3, undefined)).toBe("Moved 3 passwords to that list.");
    expect(selectedSentence(2)).toBe("2 passwords selected. Drag them onto a list to move them.");
  });
});
