// Builds pages the way the program carries them: the two HTML pages, and under assets/ their entry
// scripts (main-*, quick-*), one shared module both preload (popup-*), the shared style sheet
// (popup-*.css) and each page's own style sheet, every file named by a hash of its content; then
// the pictures. tools/build-web.mjs builds the program's pages with it; the screen tests build the
// same pages around a stand-in core.
import { build } from "esbuild";
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { writeTsTable } from "./generate-commands.mjs";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..");
export const web = join(root, "web");

/**
 * entries: { main, quick } script paths; outDir: the output folder (emptied first).
 * production: minified, without development checks.
 */
export async function buildPages({ entries, outDir, production = true }) {
  // The pages' command table comes from config/commands.json, the list the native side is built from.
  writeTsTable();
  const assets = join(outDir, "assets");
  const pages = [
    { html: "index.html", name: "main", entry: entries.main },
    { html: "quick.html", name: "quick", entry: entries.quick },
  ];

  rmSync(outDir, { recursive: true, force: true });
  mkdirSync(assets, { recursive: true });

  const common = {
    absWorkingDir: root,
    bundle: true,
    target: ["es2022"],
    minify: production,
    sourcemap: false,
    metafile: true,
    legalComments: "none",
    logLevel: "warning",
    assetNames: "[name]-[hash]",
    loader: { ".png": "file", ".svg": "file", ".jpg": "file", ".webp": "file", ".woff2": "file" },
  };

  // The scripts: two entries and the one chunk they share. A module both pages import lands in the
  // shared chunk, which may also serve as a Worker entry (the policy allows workers from 'self').
  const scripts = await build({
    ...common,
    entryPoints: Object.fromEntries(pages.map((p) => [p.name, p.entry])),
    outdir: assets,
    splitting: true,
    format: "esm",
    entryNames: "[name]-[hash]",
    chunkNames: "popup-[hash]",
    jsx: "automatic",
    jsxImportSource: "preact",
    define: { "process.env.NODE_ENV": production ? '"production"' : '"development"' },
  });

  // The shared style sheet of both pages.
  const sharedCss = join(web, "popup.css");
  const shared = await build({
    ...common,
    entryPoints: { popup: sharedCss },
    outdir: assets,
    entryNames: "[name]-[hash]",
  });

  const rel = (path) => `./assets/${basename(path)}`;
  const outputOf = (metafile, entry) => {
    const key = relative(root, entry);
    const found = Object.entries(metafile.outputs).find(([, o]) => o.entryPoint === key);
    if (!found) throw new Error(`no output for ${key}`);
    return found;
  };

  const jsFiles = readdirSync(assets).filter((f) => f.endsWith(".js"));
  const chunks = jsFiles.filter((f) => f.startsWith("popup-"));
  if (jsFiles.length !== 3 || chunks.length !== 1) {
    throw new Error(`the pages must build to main, quick and one shared module; got ${jsFiles.join(", ")}`);
  }
  const sharedScript = `./assets/${chunks[0]}`;
  const [sharedStyle] = outputOf(shared.metafile, sharedCss);

  for (const page of pages) {
    const [script, info] = outputOf(scripts.metafile, page.entry);
    const head = [
      `<script type="module" crossorigin src="${rel(script)}"></script>`,
      `<link rel="modulepreload" crossorigin href="${sharedScript}">`,
      `<link rel="stylesheet" crossorigin href="${rel(sharedStyle)}">`,
      ...(info.cssBundle ? [`<link rel="stylesheet" crossorigin href="${rel(info.cssBundle)}">`] : []),
    ].join("\n");
    const template = readFileSync(join(web, page.html), "utf8");
    if (!template.includes("<!--HEAD-->")) throw new Error(`${page.html} lacks the <!--HEAD--> marker`);
    if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(template)) throw new Error(`${page.html} holds an inline script`);
    writeFileSync(join(outDir, page.html), template.replace("<!--HEAD-->", head));
  }

  for (const folder of ["icons", "vault-art"]) {
    const from = join(web, folder);
    if (existsSync(from)) cpSync(from, join(outDir, folder), { recursive: true, filter: (p) => !p.endsWith(".md") });
  }
}
