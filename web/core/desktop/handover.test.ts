import { describe, expect, it } from "vitest";
import { OpenCopies } from "../../documents";
import { handoverOf, restoreHandover } from "./handover";

const copy = { id: "doc-1", path: "/run/user/1/corvanith-copies/a/Plan.odt", name: "Plan.odt", size: 120, mtime: 1_700_000_000_000, changed: false };

describe("the handover to the next page", () => {
  it("carries the copies opened for editing over to a new list, as they were", () => {
    const before = new OpenCopies();
    before.track(copy);
    before.track({ ...copy, id: "doc-2", path: "/run/user/1/corvanith-copies/b/Notes.txt", name: "Notes.txt", changed: true });
    // Through the shell's JSON, as the next page receives it.
    const handed = JSON.parse(JSON.stringify(handoverOf(before))) as unknown;
    const after = new OpenCopies();
    expect(restoreHandover(handed, after)).toBe(2);
    expect(after.list()).toEqual(before.list());
  });

  it.each([
    ["nothing handed over", null],
    ["not an object", "copies"],
    ["no list", { openCopies: "none" }],
  ])("restores nothing from %s", (_name, value) => {
    const copies = new OpenCopies();
    expect(restoreHandover(value, copies)).toBe(0);
    expect(copies.list()).toEqual([]);
  });

  it("leaves out entries that are not whole copies and keeps the rest", () => {
    const copies = new OpenCopies();
    const handed = {
      openCopies: [
        copy,
        { ...copy, path: "" },
        { ...copy, size: "120" },
        { ...copy, mtime: Number.NaN },
        { ...copy, changed: "no" },
        { id: "doc-3" },
        null,
        { ...copy, path: "/run/user/1/corvanith-copies/c/Other.odt", extra: "dropped" },
      ],
    };
    expect(restoreHandover(handed, copies)).toBe(2);
    expect(copies.list().map((c) => c.path)).toEqual([copy.path, "/run/user/1/corvanith-copies/c/Other.odt"]);
    expect(copies.list()[1]).not.toHaveProperty("extra");
  });
});
