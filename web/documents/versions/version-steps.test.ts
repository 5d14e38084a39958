import { describe, expect, it } from "vitest";
import { normaliseItem, type AnyItemValue, type Attachment, type AttachmentVersion } from "../../items";
import { datedName } from "./dated-name";
import { trimVersions, withNewVersion, withRestoredVersion, withoutVersion } from "./version-steps";

const file = (id: string): Attachment => ({ fileId: id, name: `${id}.txt`, type: "text/plain", size: id.length });
const version = (id: string, savedAt = `2024-01-0${id.length}T00:00:00.000Z`): AttachmentVersion => ({ ...file(id), savedAt });
const doc = (current: string | null, versions: string[]): AnyItemValue =>
  normaliseItem({ v: 2, type: "document", title: "d", attachments: current ? [file(current)] : [], versions: versions.map((v) => version(v)) });
const T = "2025-06-01T12:00:00.000Z";
const shape = (value: AnyItemValue) => ({
  current: value.attachments.map((a) => a.fileId),
  versions: (value.versions ?? []).map((v) => v.fileId),
});

describe("version steps", () => {
  it.each([
    { what: "keep 3: D over C with [B, A] evicts A", value: doc("C", ["B", "A"]), keep: 3, current: ["D"], versions: ["C", "B"], evicted: ["A"] },
    { what: "keep 1 evicts the file it replaces", value: doc("C", []), keep: 1, current: ["D"], versions: [], evicted: ["C"] },
    { what: "keep 1 also evicts old versions", value: doc("C", ["B"]), keep: 1, current: ["D"], versions: [], evicted: ["C", "B"] },
    { what: "no current file: nothing moves into the versions", value: doc(null, []), keep: 3, current: ["D"], versions: [], evicted: [] },
  ])("withNewVersion, $what", ({ value, keep, current, versions, evicted }) => {
    const change = withNewVersion(value, file("D"), keep, T);
    expect(shape(change.value)).toEqual({ current, versions });
    expect(change.evicted).toEqual(evicted);
    if (versions[0] === "C") expect(change.value.versions![0]).toEqual({ ...file("C"), savedAt: T });
  });

  it("keeps attachments after the first and leaves out an empty version list", () => {
    const value = { ...doc("C", []), attachments: [file("C"), file("extra")] };
    const change = withNewVersion(value, file("D"), 1, T);
    expect(change.value.attachments.map((a) => a.fileId)).toEqual(["D", "extra"]);
    expect(change.value).not.toHaveProperty("versions");
  });

  it.each([
    { what: "keep 2 with [B]: B current, the old current the only version", value: doc("C", ["B"]), id: "B", keep: 2, current: ["B"], versions: ["C"], evicted: [] },
    { what: "keep 2 with [B, A] restoring A evicts B", value: doc("C", ["B", "A"]), id: "A", keep: 2, current: ["A"], versions: ["C"], evicted: ["B"] },
    { what: "an id that is no version changes nothing", value: doc("C", ["B"]), id: "Z", keep: 2, current: ["C"], versions: ["B"], evicted: [] },
  ])("withRestoredVersion, $what", ({ value, id, keep, current, versions, evicted }) => {
    const change = withRestoredVersion(value, id, keep, T);
    expect(shape(change.value)).toEqual({ current, versions });
    expect(change.evicted).toEqual(evicted);
    expect(change.value.attachments[0]).not.toHaveProperty("savedAt");
  });

  it.each([
    { value: doc("C", ["B", "A"]), id: "B", versions: ["A"], evicted: ["B"] },
    { value: doc("C", ["B"]), id: "Z", versions: ["B"], evicted: [] },
  ])("withoutVersion of $id", ({ value, id, versions, evicted }) => {
    const change = withoutVersion(value, id);
    expect(shape(change.value)).toEqual({ current: ["C"], versions });
    expect(change.evicted).toEqual(evicted);
  });

  it.each([
    { keep: 2, versions: ["D"], evicted: ["C", "B", "A"] },
    { keep: 5, versions: ["D", "C", "B", "A"], evicted: [] },
    { keep: 1, versions: [], evicted: ["D", "C", "B", "A"] },
  ])("trimVersions to $keep keeps the newest", ({ keep, versions, evicted }) => {
    const change = trimVersions(doc("E", ["D", "C", "B", "A"]), keep);
    expect(shape(change.value)).toEqual({ current: ["E"], versions });
    expect(change.evicted).toEqual(evicted);
  });
});

describe("dated name of an earlier version", () => {
  it.each([
    { name: "report.pdf", savedAt: "2024-03-05T10:00:00.000Z", dated: "report (2024-03-05).pdf" },
    { name: ".env", savedAt: "2024-03-05T10:00:00.000Z", dated: ".env (2024-03-05)" },
    { name: "archive.tar.gz", savedAt: "2024-03-05T23:59:59.000Z", dated: "archive.tar (2024-03-05).gz" },
    { name: "README", savedAt: "2024-03-05T00:00:00.000Z", dated: "README (2024-03-05)" },
    { name: "notes.md", savedAt: "", dated: "notes.md" },
  ])("$name saved at '$savedAt' → $dated", ({ name, savedAt, dated }) => {
    expect(datedName({ name, savedAt })).toBe(dated);
  });
});
