// Bundles the benchmark pages of bench_page_crypto the way tools/build-web.mjs bundles the app's
// (two entries, one shared chunk that doubles as the worker's script) into the folder given.
import { build } from "esbuild";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) throw new Error("usage: node build.mjs OUTPUT_FOLDER");
rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "assets"), { recursive: true });
await build({
  entryPoints: { main: join(here, "main.ts"), quick: join(here, "quick.ts") },
  outdir: join(out, "assets"),
  bundle: true,
  splitting: true,
  format: "esm",
  target: ["es2022"],
  minify: true,
  chunkNames: "popup-[hash]",
  logLevel: "warning",
});
const page = (entry) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>Corvanith</title>` +
  `<script type="module" crossorigin src="./assets/${entry}.js"></script></head><body></body></html>`;
writeFileSync(join(out, "index.html"), page("main"));
writeFileSync(join(out, "quick.html"), page("quick"));
