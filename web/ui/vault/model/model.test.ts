import { describe, expect, it } from "vitest";
import { itemTemplates, vaultArtNames } from "../../../items";
import { fieldValues, fieldsOfKind, kindGroups, startingKind, templateOf } from "./record-form";
import { NO_ART_COLOUR, isVaultArt, vaultArtColour, vaultArtLabel, vaultArtSource } from "./vault-art";
import { VAULT_TOP, TRAIL_DEPTH, noRecordsText, recordCounts, recordsShown, tileVaults, tilesAt, trailTo } from "./places";
import type { TreeFolder, TreeItem, VaultTree } from "./types";

describe("vault pictures", () => {
  it.each([
    ["vault-01-steel-blue", "steel blue", "#3b6ea5"],
    ["vault-02-graphite", "graphite", "#4b5563"],
    ["vault-03-gold", "gold", "#b8860b"],
    ["vault-04-emerald", "emerald", "#2e8b57"],
    ["vault-05-ruby", "ruby", "#b22234"],
    ["vault-06-violet", "violet", "#6a4c93"],
    ["vault-07-copper", "copper", "#b87333"],
    ["vault-08-white-silver", "white silver", "#cfd4da"],
    ["vault-09-business-briefcase", "business briefcase", "#3b6ea5"],
    ["vault-10-medical-case", "medical case", "#4b5563"],
    ["vault-11-money-coin-safe", "money coin safe", "#b8860b"],
    ["vault-12-documents-folder", "documents folder", "#2e8b57"],
    ["vault-13-family-house-safe", "family house safe", "#b22234"],
    ["vault-14-letters-envelope-box", "letters envelope box", "#6a4c93"],
  ])("%s is labelled %s on %s", (name, label, colour) => {
    expect(isVaultArt(name)).toBe(true);
    expect(vaultArtLabel(name)).toBe(label);
    expect(vaultArtColour(name)).toBe(colour);
    expect(vaultArtSource(name)).toBe(`./vault-art/${name}.webp`);
  });

  it("the table covers every picture name", () => {
    expect(vaultArtNames).toHaveLength(14);
  });

  it("gives a name outside the table the first colour and no picture", () => {
    for (const name of ["vault-15-sunset", "", "Vault-01-steel-blue"]) {
      expect(isVaultArt(name)).toBe(false);
      expect(vaultArtColour(name)).toBe("#3b6ea5");
    }
    expect(isVaultArt(undefined)).toBe(false);
    expect(vaultArtLabel("vault-15-sunset-beach")).toBe("sunset beach");
    expect(NO_ART_COLOUR).toBe("#667");
  });
});

const folder = (id: string, parentId: string | null, over: Partial<TreeFolder> = {}): TreeFolder => ({
  id,
  vaultId: "family",
  name: id.toUpperCase(),
  kind: "list",
  parentId,
  canEdit: true,
  ...over,
});
const item = (id: string, folderId: string, over: Partial<TreeItem> = {}): TreeItem => ({
  id,
  folderId,
  type: "note",
  title: id,
  sub: "",
  ...over,
});

// family: a ─ b ─ c, d at the top; e's parent lives in another vault, so e is at the top too.
const folders: TreeFolder[] = [folder("a", null), folder("b", "a"), folder("c", "b"), folder("d", null), folder("e", "elsewhere")];
const items: TreeItem[] = [
  item("in-a", "a"),
  item("in-b", "b", { type: "bank", sub: "Savings" }),
  item("in-c-1", "c", { title: "Passport" }),
  item("in-c-2", "c"),
  item("in-x", "x-other-vault", { title: "Passport copy" }),
];

describe("places inside a vault", () => {
  it("shows top folders and those whose parent is not in the vault at the top", () => {
    expect(tilesAt(folders, null).map((f) => f.id)).toEqual(["a", "d", "e"]);
    expect(tilesAt(folders, "a").map((f) => f.id)).toEqual(["b"]);
    expect(tilesAt(folders, "c")).toEqual([]);
  });

  it("counts the records of a folder and of every folder below it", () => {
    const counts = recordCounts(folders, items);
    expect([...["a", "b", "c", "d", "e"].map((id) => counts.get(id) ?? 0)]).toEqual([4, 3, 2, 0, 0]);
  });

  it("counts each record once when the parent links loop", () => {
    const looped = [folder("p", "q"), folder("q", "p")];
    const counts = recordCounts(looped, [item("one", "p"), item("two", "q")]);
    expect([counts.get("p"), counts.get("q")]).toEqual([2, 2]);
  });

  it("leads the trail with the vault, then the folder's ancestors", () => {
    expect(trailTo("Family", folders, "c")).toEqual([
      { id: VAULT_TOP, label: "Family" },
      { id: "a", label: "A" },
      { id: "b", label: "B" },
      { id: "c", label: "C" },
    ]);
    expect(trailTo("Family", folders, null)).toEqual([{ id: VAULT_TOP, label: "Family" }]);
  });

  it("ends the trail when the parent links loop", () => {
    const looped = [folder("p", "q"), folder("q", "p")];
    expect(trailTo("Family", looped, "p").map((c) => c.id)).toEqual([VAULT_TOP, "q", "p"]);
    const deep = Array.from({ length: 40 }, (_, i) => folder(`f${i}`, i === 0 ? null : `f${i - 1}`));
    const trail = trailTo("Family", deep, "f39");
    expect(trail).toHaveLength(TRAIL_DEPTH + 1);
    expect(trail.at(-1)?.id).toBe("f39");
  });

  it.each([
    ["a folder lists only its own records", "b", "", ["in-b"]],
    ["a search filters a folder", "c", "  PASS ", ["in-c-1"]],
    ["the top lists nothing without a search", null, "", []],
    ["the top lists matches from every folder of the vault", null, "pass", ["in-c-1"]],
    ["the type is searched", null, "bank", ["in-b"]],
    ["the sub line is searched", null, "savings", ["in-b"]],
    ["a blank search at the top lists nothing", null, "   ", []],
  ])("%s", (_, folderId, search, ids) => {
    expect(recordsShown(folders, items, folderId, search).map((i) => i.id)).toEqual(ids);
  });

  it.each([
    [null, "", "Pick a list above."],
    ["a", "", "Nothing here yet."],
    ["a", "zzz", "Nothing matches."],
    [null, "zzz", "Nothing matches."],
  ])("with folder %s and search %j says %s", (folderId, search, text) => {
    expect(noRecordsText(folderId, search)).toBe(text);
  });

  it("leaves the Codes vaults off the tiles", () => {
    const tree: VaultTree = {
      vaults: [
        { id: "codes", name: "Codes", kind: "personal", role: null, closed: false },
        { id: "family", name: "Family", kind: "personal", role: null, closed: false },
      ],
      folders: [],
      items: [],
      online: true,
    };
    expect(tileVaults(tree).map((v) => v.id)).toEqual(["family"]);
  });
});

describe("the record form", () => {
  it("keeps the values of keys both kinds have when Bank becomes Card", () => {
    const bank = fieldsOfKind("bank").map((field) => ({ ...field, value: `${field.key}-value` }));
    const card = fieldsOfKind("card", bank);
    expect(fieldValues(card)).toEqual({
      holder: "holder-value",
      number: "number-value",
      expiry: "",
      cvv: "",
      pin: "",
      notes: "notes-value",
    });
    expect(card.find((field) => field.key === "holder")?.label).toBe("Name on card");
  });

  it("offers every visible kind but the login, Common first and starred", () => {
    const groups = kindGroups();
    expect(groups[0]?.label).toBe("★ Common");
    const offered = groups.flatMap((group) => group.kinds.map((kind) => kind.type));
    const visible = itemTemplates.filter((t) => t.hidden !== true && t.type !== "login").map((t) => t.type);
    expect([...offered].sort()).toEqual([...visible].sort());
    expect(offered).not.toContain("login");
    expect(offered).not.toContain("document");
  });

  it.each([
    [undefined, "note"],
    ["login", "note"],
    ["document", "note"],
    ["unknown-kind", "note"],
    ["crypto", "crypto"],
  ])("a new record asked to start as %s starts as %s", (asked, kind) => {
    expect(startingKind(asked)).toBe(kind);
  });

  it("gives hidden and unknown kinds the note's fields", () => {
    expect(templateOf("document").type).toBe("note");
    expect(fieldsOfKind("vehicle").map((field) => field.key)).toEqual(["notes"]);
  });
});
