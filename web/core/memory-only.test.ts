// Unlocked keys live only in the session store the core is given (the main window's memory): the
// core itself never reaches for the page's persistent storages.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return name.endsWith(".ts") && !name.endsWith(".test.ts") ? [path] : [];
  });
}

describe("the core's storage", () => {
  it("uses no localStorage, sessionStorage or IndexedDB of its own", () => {
    const files = sources(join(import.meta.dirname));
    expect(files.length).toBeGreaterThan(10);
    for (const file of files) expect(readFileSync(file, "utf8"), file).not.toMatch(/localStorage|sessionStorage|indexedDB/u);
  });
});
