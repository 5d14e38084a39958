// Bundles the pages into web/dist: the two HTML pages, and under assets/ their entry scripts
// (main-*, quick-*), one shared module both preload (popup-*), the shared style sheet (popup-*.css)
// and each page's own style sheet, every file named by a hash of its content. The native build
// embeds this folder as it stands (cmake/embedded_assets.cmake), so it must hold exactly these.
import { build } from "esbuild";
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const dist = join(web, "dist");
const assets = join(dist, "assets");
const production = process.env.CORVANITH_DEV !== "1";

const pages = [
  { html: "index.html", name: "main", entry: "main.tsx" },
  { html: "quick.html", name: "quick", entry: "quick.tsx" },
];

rmSync(dist, { recursive: true, force: true });
mkdirSync(assets, { recursive: true });

const common = {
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
  entryPoints: Object.fromEntries(pages.map((p) => [p.name, join(web, p.entry)])),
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
const shared = await build({
  ...common,
  entryPoints: { popup: join(web, "popup.css") },
  outdir: assets,
  entryNames: "[name]-[hash]",
});

const rel = (path) => `./assets/${basename(path)}`;
const outputOf = (metafile, entry) => {
  const found = Object.entries(metafile.outputs).find(([, o]) => o.entryPoint === entry);
  if (!found) throw new Error(`no output for ${entry}`);
  return found;
};

const jsFiles = readdirSync(assets).filter((f) => f.endsWith(".js"));
const chunks = jsFiles.filter((f) => f.startsWith("popup-"));
if (jsFiles.length !== 3 || chunks.length !== 1) {
  throw new Error(`the pages must build to main, quick and one shared module; got ${jsFiles.join(", ")}`);
}
const sharedScript = `./assets/${chunks[0]}`;
const [sharedStyle] = outputOf(shared.metafile, "web/popup.css");

for (const page of pages) {
  const [script, info] = outputOf(scripts.metafile, `web/${page.entry}`);
  const head = [
    `<script type="module" crossorigin src="${rel(script)}"></script>`,
    `<link rel="modulepreload" crossorigin href="${sharedScript}">`,
    `<link rel="stylesheet" crossorigin href="${rel(sharedStyle)}">`,
    ...(info.cssBundle ? [`<link rel="stylesheet" crossorigin href="${rel(info.cssBundle)}">`] : []),
  ].join("\n");
  const template = readFileSync(join(web, page.html), "utf8");
  if (!template.includes("<!--HEAD-->")) throw new Error(`${page.html} lacks the <!--HEAD--> marker`);
  if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(template)) throw new Error(`${page.html} holds an inline script`);
  writeFileSync(join(dist, page.html), template.replace("<!--HEAD-->", head));
}

for (const folder of ["icons", "vault-art"]) {
  const from = join(web, folder);
  if (existsSync(from)) cpSync(from, join(dist, folder), { recursive: true, filter: (p) => !p.endsWith(".md") });
}
