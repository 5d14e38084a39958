import { describe, expect, it } from "vitest";
import type { AuthListAnswer, CodeList, CodeRow } from "../../core";
import { keepUnchanged } from "./shown-list";

const row = (id: string, over: Partial<CodeRow> = {}): CodeRow => ({
  id, folderId: "f", name: id, account: "", favourite: false, code: "123456", remaining: 10, period: 30, valid: true, ...over,
});
const folder = (id: string, over: Partial<CodeList> = {}): CodeList => ({ id, name: id, parentId: null, vaultId: "v", canEdit: true, ...over });
const answer = (rows: CodeRow[], folders: CodeList[] = [folder("f")], over: Partial<AuthListAnswer> = {}): AuthListAnswer => ({
  rows, folders, homeId: "f", vaultId: "v", ...over,
});

describe("the shown list", () => {
  it("drops the live fields from the cards", () => {
    expect(keepUnchanged(undefined, answer([row("a")])).cards).toEqual([
      { id: "a", folderId: "f", name: "a", account: "", favourite: false, period: 30, valid: true },
    ]);
  });

  it("is the same object when a new answer only brings new codes and seconds", () => {
    const shown = keepUnchanged(undefined, answer([row("a"), row("b")]));
    const next = keepUnchanged(shown, answer([row("a", { code: "999999", remaining: 30 }), row("b", { code: "111111", remaining: 30 })]));
    expect(next).toBe(shown);
  });

  it.each<[string, AuthListAnswer]>([
    ["a renamed row", answer([row("a", { name: "Renamed" }), row("b")])],
    ["a favourite", answer([row("a", { favourite: true }), row("b")])],
    ["a moved row (new id)", answer([row("a2"), row("b")])],
    ["a secret no longer valid", answer([row("a", { valid: false }), row("b")])],
  ])("a change in one card (%s) keeps the other card's object", (_, changed) => {
    const shown = keepUnchanged(undefined, answer([row("a"), row("b")]));
    const next = keepUnchanged(shown, changed);
    expect(next).not.toBe(shown);
    expect(next.cards[0]).not.toBe(shown.cards[0]);
    expect(next.cards[1]).toBe(shown.cards[1]);
    expect(next.cards[0]).toMatchObject({ id: changed.rows[0]!.id, name: changed.rows[0]!.name, valid: changed.rows[0]!.valid });
    expect(next.folders).toBe(shown.folders);
  });

  it("keeps the cards and folders in the answer's order, and changed folders come through", () => {
    const shown = keepUnchanged(undefined, answer([row("a"), row("b")], [folder("f"), folder("g")]));
    const next = keepUnchanged(shown, answer([row("b"), row("a")], [folder("f"), folder("g", { name: "Renamed" })]));
    expect(next.cards.map((card) => card.id)).toEqual(["b", "a"]);
    expect(next.cards[0]).toBe(shown.cards[1]);
    expect(next.folders[0]).toBe(shown.folders[0]);
    expect(next.folders[1]?.name).toBe("Renamed");
  });

  it("takes a removed row, a new vault and a new home from the answer", () => {
    const shown = keepUnchanged(undefined, answer([row("a"), row("b")]));
    const next = keepUnchanged(shown, answer([row("b")], [folder("f")], { vaultId: "w", homeId: null }));
    expect(next.cards.map((card) => card.id)).toEqual(["b"]);
    expect(next.cards[0]).toBe(shown.cards[1]);
    expect([next.vaultId, next.homeId]).toEqual(["w", null]);
  });
});
