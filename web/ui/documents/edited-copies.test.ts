import { describe, expect, it } from "vitest";
import { changedCopyToAsk, unchangedCopyToWatch } from "./edited-copies";

const edits = [
  { id: "d1", name: "a.txt", path: "/run/c1/a.txt", changed: false },
  { id: "d2", name: "b.odt", path: "/run/c2/b.odt", changed: true },
  { id: "d3", name: "c.md", path: "/run/c3/c.md", changed: true },
];

describe("the edited copies a listing reports", () => {
  it.each([
    ["nothing answered yet", [], "/run/c2/b.odt"],
    ["the first answered", ["/run/c2/b.odt"], "/run/c3/c.md"],
    ["both answered", ["/run/c2/b.odt", "/run/c3/c.md"], null],
  ])("with %s the question is about the next changed copy", (_, answered, path) => {
    const copy = changedCopyToAsk(edits, new Set(answered));
    expect(copy?.path ?? null).toBe(path);
    if (copy) expect(copy.kind).toBe("copy");
  });

  it("watches the first unchanged copy, and none when every copy changed", () => {
    expect(unchangedCopyToWatch(edits)).toEqual({ id: "d1", name: "a.txt", path: "/run/c1/a.txt", kind: "copy" });
    expect(unchangedCopyToWatch(edits.slice(1))).toBeNull();
    expect(changedCopyToAsk([], new Set())).toBeNull();
  });
});
