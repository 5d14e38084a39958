// Bundles the pages into web/dist: two HTML pages, their entry scripts, one shared chunk and style sheets,
// every asset named by a hash of its content so the native asset table can be built from the folder alone.
import { build } from "esbuild";
import { mkdirSync, readFileSync, rmSync, writeFileSync, cpSync, existsSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const dist = join(web, "dist");
const production = process.env.CORVANITH_DEV !== "1";

const pages = [
  { html: "index.html", entry: "main.tsx" },
  { html: "quick.html", entry: "quick.tsx" },
];

rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });

const result = await build({
  entryPoints: Object.fromEntries(pages.map((p) => [basename(p.entry).replace(/\.tsx?$/, ""), join(web, p.entry)])),
  outdir: dist,
  bundle: true,
  splitting: true,
  format: "esm",
  target: ["es2022"],
  entryNames: "[name]-[hash]",
  chunkNames: "shared-[hash]",
  assetNames: "[name]-[hash]",
  minify: production,
  sourcemap: false,
  metafile: true,
  jsx: "automatic",
  jsxImportSource: "preact",
  legalComments: "none",
  loader: { ".png": "file", ".svg": "file", ".jpg": "file", ".webp": "file", ".woff2": "file" },
  define: { "process.env.NODE_ENV": production ? '"production"' : '"development"' },
  logLevel: "warning",
});

const outputs = result.metafile.outputs;
for (const page of pages) {
  const name = basename(page.entry).replace(/\.tsx?$/, "");
  const [jsPath, info] = Object.entries(outputs).find(([, o]) => o.entryPoint === `web/${page.entry}`) ?? [];
  if (!jsPath || !info) throw new Error(`no output for ${page.entry}`);
  const script = basename(jsPath);
  const style = info.cssBundle ? `<link rel="stylesheet" href="./${basename(info.cssBundle)}">` : "";
  const template = readFileSync(join(web, page.html), "utf8");
  const html = template
    .replace("<!--STYLE-->", style)
    .replace("<!--SCRIPT-->", `<script type="module" src="./${script}"></script>`);
  if (!html.includes(script)) throw new Error(`${page.html} lacks the <!--SCRIPT--> marker (${name})`);
  writeFileSync(join(dist, page.html), html);
}

for (const folder of ["icons", "vault-art"]) {
  const from = join(web, folder);
  if (existsSync(from)) cpSync(from, join(dist, folder), { recursive: true, filter: (p) => !p.endsWith(".md") });
}
