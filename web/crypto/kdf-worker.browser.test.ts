// Runs the key derivation in a real browser: pages built the way the app's pages are (two entries,
// one shared chunk) must start the worker from the shared chunk, end it after one derivation, and
// fall back to the page's thread when no worker can start.
import { build } from "esbuild";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import vectors from "./testdata/vectors.json";

const CHROMIUM = "/usr/bin/chromium";
const here = import.meta.dirname;

let dir = "";
let server: Server | undefined;
let browser: Browser | undefined;
let origin = "";
let refuseWorkers = false;
const workerRequests: string[] = [];

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "kdf-worker-"));
  writeFileSync(
    join(dir, "page.ts"),
    `import ${JSON.stringify(join(here, "kdf-worker"))};
     import { deriveFromPassword } from ${JSON.stringify(join(here, "password-keys"))};
     const counts = { created: 0, ended: 0 };
     const Original = Worker;
     globalThis.Worker = class extends Original {
       constructor(url: string | URL, options?: WorkerOptions) { super(url, options); counts.created++; }
       override terminate() { counts.ended++; super.terminate(); }
     };
     Object.assign(globalThis, { counts, deriveFromPassword });`,
  );
  writeFileSync(join(dir, "other.ts"), `import ${JSON.stringify(join(here, "kdf-worker"))};`);
  await build({
    entryPoints: { page: join(dir, "page.ts"), other: join(dir, "other.ts") },
    outdir: join(dir, "out"),
    bundle: true,
    splitting: true,
    format: "esm",
    target: ["es2022"],
    chunkNames: "shared-[hash]",
    logLevel: "error",
  });
  writeFileSync(join(dir, "out", "index.html"), '<!doctype html><script type="module" src="./page.js"></script>');
  server = createServer((request, response) => {
    const path = join(dir, "out", (request.url ?? "/").split("?")[0] ?? "/");
    const isWorker = request.headers["sec-fetch-dest"] === "worker";
    if (isWorker) workerRequests.push(request.url ?? "");
    if ((isWorker && refuseWorkers) || !existsSync(path) || path.endsWith("/")) {
      response.writeHead(404).end();
      return;
    }
    const type = path.endsWith(".html") ? "text/html" : "text/javascript";
    response.writeHead(200, { "content-type": type }).end(readFileSync(path));
  });
  await new Promise<void>((resolve) => server!.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
  if (dir) rmSync(dir, { recursive: true, force: true });
});

async function deriveInPage() {
  const page = await browser!.newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => "deriveFromPassword" in globalThis);
    const known = vectors.argon2idMin;
    return await page.evaluate(async (k) => {
      const g = globalThis as unknown as {
        counts: { created: number; ended: number };
        deriveFromPassword: (p: string, params: object, o: object) => Promise<{ authKey: Uint8Array }>;
      };
      const params = { alg: "argon2id13", opslimit: k.opslimit, memlimit: k.memlimit, salt: k.salt };
      const first = await g.deriveFromPassword(k.password, params, { allowWeak: true });
      const second = await g.deriveFromPassword(k.password, params, { allowWeak: true });
      const b64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
      return { authKeys: [b64(first.authKey), b64(second.authKey)], counts: g.counts };
    }, known);
  } finally {
    await page.close();
  }
}

describe("key derivation in the browser", () => {
  it("lands in the app's shared chunk, not in either page's own script", async () => {
    const web = join(here, "..");
    const result = await build({
      entryPoints: { main: join(web, "main.tsx"), quick: join(web, "quick.tsx") },
      outdir: join(dir, "app"),
      bundle: true,
      splitting: true,
      format: "esm",
      target: ["es2022"],
      chunkNames: "shared-[hash]",
      jsx: "automatic",
      jsxImportSource: "preact",
      loader: { ".png": "file", ".svg": "file", ".jpg": "file", ".webp": "file", ".woff2": "file" },
      write: false,
      logLevel: "error",
    });
    const scripts = result.outputFiles.filter((file) => file.path.endsWith(".js"));
    const holders = scripts.filter((file) => file.text.includes("DedicatedWorkerGlobalScope")).map((file) => file.path);
    expect(holders).toHaveLength(1);
    expect(holders[0]).toMatch(/\/shared-[A-Z0-9]+\.js$/);
  }, 60_000);

  it("runs each derivation in a fresh worker started from the shared chunk, and ends it", async () => {
    workerRequests.length = 0;
    refuseWorkers = false;
    const result = await deriveInPage();
    expect(result.authKeys).toEqual([vectors.argon2idMin.authKey, vectors.argon2idMin.authKey]);
    expect(result.counts).toEqual({ created: 2, ended: 2 });
    expect(workerRequests.length).toBe(2);
    expect(workerRequests.every((url) => /^\/shared-[A-Z0-9]+\.js$/.test(url))).toBe(true);
  }, 60_000);

  it("derives on the page's thread when the worker cannot start", async () => {
    refuseWorkers = true;
    try {
      const result = await deriveInPage();
      expect(result.authKeys).toEqual([vectors.argon2idMin.authKey, vectors.argon2idMin.authKey]);
      expect(result.counts.created).toBe(2);
    } finally {
      refuseWorkers = false;
    }
  }, 60_000);
});
