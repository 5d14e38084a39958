import { describe, expect, it } from "vitest";
import { groupedCode } from "./code-groups";
import { ancestorsOf, listTreeOf } from "./list-tree-of";

const r = (id: string, parentId: string | null = null) => ({ id, parentId });

describe("listTreeOf", () => {
  it("keeps input order for roots and children", () => {
    const tree = listTreeOf([r("b"), r("a"), r("b2", "b"), r("b1", "b")]);
    expect(tree.roots.map((x) => x.id)).toEqual(["b", "a"]);
    expect(tree.children.get("b")?.map((x) => x.id)).toEqual(["b2", "b1"]);
  });

  it("makes orphans roots", () => {
    expect(listTreeOf([r("x", "gone"), r("y", "")]).roots.map((x) => x.id)).toEqual(["x", "y"]);
  });

  it("leaves rows in a parent loop out of the roots, and ancestors stop at the loop", () => {
    const rows = [r("p"), r("x", "y"), r("y", "x")];
    expect(listTreeOf(rows).roots.map((x) => x.id)).toEqual(["p"]);
    expect(ancestorsOf(rows, "x")).toEqual(["y"]);
    expect(ancestorsOf([r("a"), r("b", "a"), r("c", "b")], "c")).toEqual(["b", "a"]);
  });
});

describe("one-time code groups", () => {
  it.each([
    ["123456", "123 456"],
    ["12345678", "123 45678"],
    ["123", "123"],
    [null, "…"],
  ])("%s reads %s", (code, shown) => {
    expect(groupedCode(code)).toBe(shown);
  });
});
