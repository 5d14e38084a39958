import { describe, expect, it } from "vitest";
import { extensionOf, isOfficeFile, officeExtensions } from "./office-extensions";

describe("the office file types", () => {
  it("are the 22 lower-case extensions, each once", () => {
    expect(officeExtensions).toHaveLength(22);
    expect(new Set(officeExtensions).size).toBe(22);
    for (const extension of officeExtensions) expect(extension).toMatch(/^[a-z]+$/);
  });

  it.each([
    ["report.docx", true],
    ["Notes.MD", true],
    ["budget.2024.XLSX", true],
    ["slides.fodp", true],
    ["page.html", true],
    ["data.csv", true],
    ["README", false],
    ["report.pdf", false],
    ["archive.tar.gz", false],
    ["docx", false],
    ["trailing.", false],
    ["page.htm", false],
    [".txt", true],
  ])("%s offers Plumewick: %s", (name, offered) => {
    expect(isOfficeFile(name)).toBe(offered);
  });

  it.each([
    ["README", null],
    ["Notes.MD", "md"],
    ["archive.tar.gz", "gz"],
    ["trailing.", ""],
  ])("the extension of %s is %s", (name, extension) => {
    expect(extensionOf(name)).toBe(extension);
  });
});
