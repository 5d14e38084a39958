// Builds the pages the way the program's are built (tools/pages-build.mjs: the same HTML, style
// sheets, pictures and chunking), with the harness's main entry in place of the program's, and
// serves them on loopback with the program's content security policy.
import { build } from "esbuild";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { buildPages, root } from "../../../tools/pages-build.mjs";

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".webp": "image/webp",
};

/** The program's policy, read from the compiled-in configuration so the two cannot drift. */
function contentSecurityPolicy(): string {
  const header = readFileSync(join(root, "config", "content_security_policy.hpp"), "utf8");
  const directives = [...header.matchAll(/\{"([a-z-]+)", "([^"]*)"\}/g)].map(([, name, sources]) => `${name} ${sources}`);
  if (directives.length === 0) throw new Error("no policy directives found");
  return directives.join("; ");
}

export interface ServedPages {
  origin: string;
  close(): Promise<void>;
}

/** Pages of single widgets, each served as "<name>.html" with the main page's style sheets. */
const fixtures: Record<string, string> = {
  widgets: join(import.meta.dirname, "..", "pages", "widgets.tsx"),
  "vault-locks": join(import.meta.dirname, "..", "pages", "vault-locks.tsx"),
  // The main page over the program's own core (harness/real-core.ts).
  "real-core": join(import.meta.dirname, "..", "pages", "real-core.tsx"),
};

async function buildFixtures(outDir: string): Promise<void> {
  const index = readFileSync(join(outDir, "index.html"), "utf8");
  for (const [name, entry] of Object.entries(fixtures)) {
    await build({
      entryPoints: [entry],
      outfile: join(outDir, "fixtures", `${name}.js`),
      bundle: true,
      format: "esm",
      target: ["es2022"],
      jsx: "automatic",
      jsxImportSource: "preact",
      logLevel: "error",
      loader: { ".css": "empty" },
    });
    const page = index.replace(/<script type="module" crossorigin src="[^"]+"><\/script>/, `<script type="module" src="./fixtures/${name}.js"></script>`);
    writeFileSync(join(outDir, `${name}.html`), page);
  }
}

export async function servePages(): Promise<ServedPages> {
  const outDir = mkdtempSync(join(tmpdir(), "corvanith-screens-"));
  await buildPages({
    entries: { main: join(import.meta.dirname, "..", "pages", "main.tsx"), quick: join(root, "web", "quick.tsx") },
    outDir,
    production: false,
  });
  await buildFixtures(outDir);
  const policy = contentSecurityPolicy();
  const server = createServer((request, response) => {
    const path = normalize(join(outDir, decodeURIComponent((request.url ?? "/").split("?")[0] ?? "/")));
    const inside = path.startsWith(outDir + sep);
    if (!inside || !statSync(path, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = contentTypes[extname(path)] ?? "application/octet-stream";
    const headers: Record<string, string> = { "content-type": type, "cache-control": "no-store" };
    if (type.startsWith("text/html")) headers["content-security-policy"] = policy;
    response.writeHead(200, headers).end(readFileSync(path));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
