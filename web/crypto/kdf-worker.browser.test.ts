// Runs the key derivation in a real browser: pages built the way the app's pages are (two entries,
// one shared chunk) must start the worker from the shared chunk, end it after one derivation, and
// fall back to the page's thread when no worker can start.
import { build } from "esbuild";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startKdfHarness, type KdfHarness } from "../../tests/support/kdf-page-harness";
import vectors from "./testdata/vectors.json";

const here = import.meta.dirname;
let harness: KdfHarness;

beforeAll(async () => {
  harness = await startKdfHarness();
}, 60_000);

afterAll(async () => {
  await harness?.close();
});

async function deriveInPage() {
  const page = await harness.browser.newPage();
  try {
    await page.goto(`${harness.origin}/index.html`);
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
      outdir: join(harness.dir, "app"),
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
    harness.workerRequests.length = 0;
    harness.refuseWorkers = false;
    const result = await deriveInPage();
    expect(result.authKeys).toEqual([vectors.argon2idMin.authKey, vectors.argon2idMin.authKey]);
    expect(result.counts).toEqual({ created: 2, ended: 2 });
    expect(harness.workerRequests.length).toBe(2);
    expect(harness.workerRequests.every((url) => /^\/shared-[A-Z0-9]+\.js$/.test(url))).toBe(true);
  }, 60_000);

  it("derives on the page's thread when the worker cannot start", async () => {
    harness.refuseWorkers = true;
    try {
      const result = await deriveInPage();
      expect(result.authKeys).toEqual([vectors.argon2idMin.authKey, vectors.argon2idMin.authKey]);
      expect(result.counts.created).toBe(2);
    } finally {
      harness.refuseWorkers = false;
    }
  }, 60_000);
});
