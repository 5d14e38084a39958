import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, it } from "vitest";
import { buildPages, web } from "./pages-build.mjs";

const out = mkdtempSync(join(tmpdir(), "pages-"));
afterAll(() => rmSync(out, { recursive: true, force: true }));

function scriptsOf(page: string): string[] {
  const html = readFileSync(join(out, page), "utf8");
  return [...html.matchAll(/(?:src|href)="\.\/(assets\/[^"]+\.js)"/g)].map((m) => readFileSync(join(out, m[1]!), "utf8"));
}

it("the quick page loads neither the core nor libsodium; the main page loads both", async () => {
  await buildPages({ entries: { main: join(web, "main.tsx"), quick: join(web, "quick.tsx") }, outDir: out });
  const quick = scriptsOf("quick.html").join("\n");
  const main = scriptsOf("index.html").join("\n");
  for (const marker of [/sodium/i, /not_for_quick/]) {
    expect(quick).not.toMatch(marker);
    expect(main).toMatch(marker);
  }
}, 120_000);
