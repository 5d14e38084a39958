// Runs the key derivation in a real browser. The app's worker code lives in the main page's own
// script (the quick page derives nothing). Pages built as two entries with one shared chunk must start
// the worker from the chunk that holds it (ahead of time when asked to), end it
// after one derivation, and fall back to the page's thread when no worker can start.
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

type PageSteps = "derive" | "prewarm" | "counts";

// Opens a page and runs the steps in order: each "derive" derives the known key, "counts" records the
// workers created and ended so far. Between steps the test may wait for the browser (`between`).
async function runSteps(steps: PageSteps[], between?: (step: number) => Promise<void>) {
  const page = await harness.browser.newPage();
  try {
    await page.goto(`${harness.origin}/index.html`);
    await page.waitForFunction(() => "deriveFromPassword" in globalThis);
    const results: unknown[] = [];
    for (const [index, step] of steps.entries()) {
      results.push(
        await page.evaluate(
          async ({ step, k }) => {
            const g = globalThis as unknown as {
              counts: { created: number; ended: number };
              prewarmKeyDerivation: () => void;
              deriveFromPassword: (p: string, params: object, o: object) => Promise<{ authKey: Uint8Array }>;
            };
            if (step === "prewarm") return g.prewarmKeyDerivation();
            if (step === "counts") return { ...g.counts };
            const params = { alg: "argon2id13", opslimit: k.opslimit, memlimit: k.memlimit, salt: k.salt };
            const { authKey } = await g.deriveFromPassword(k.password, params, { allowWeak: true });
            return btoa(String.fromCharCode(...authKey)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
          },
          { step, k: vectors.argon2idMin },
        ),
      );
      await between?.(index);
    }
    return results;
  } finally {
    await page.close();
  }
}

async function until(done: () => boolean) {
  for (let i = 0; i < 200 && !done(); i++) await new Promise((resolve) => setTimeout(resolve, 25));
  expect(done()).toBe(true);
}

describe("key derivation in the browser", () => {
  it("lands in the main page's own script, which the quick page never loads", async () => {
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
    expect(holders[0]).toMatch(/\/main\.js$/);
    const quick = scripts.find((file) => file.path.endsWith("/quick.js"))!;
    expect(quick.text).not.toContain("DedicatedWorkerGlobalScope");
  }, 60_000);

  it("runs each derivation in a fresh worker started from the shared chunk, and ends it", async () => {
    harness.workerRequests.length = 0;
    harness.refuseWorkers = false;
    const known = vectors.argon2idMin.authKey;
    expect(await runSteps(["derive", "derive", "counts"])).toEqual([known, known, { created: 2, ended: 2 }]);
    expect(harness.workerRequests.length).toBe(2);
    expect(harness.workerRequests.every((url) => /^\/shared-[A-Z0-9]+\.js$/.test(url))).toBe(true);
  }, 60_000);

  it("starts the worker ahead when prewarmed, uses it for one derivation and starts the next lazily", async () => {
    harness.workerRequests.length = 0;
    harness.refuseWorkers = false;
    const known = vectors.argon2idMin.authKey;
    const results = await runSteps(
      ["prewarm", "prewarm", "counts", "derive", "counts", "derive", "counts", "prewarm", "counts"],
      async (step) => {
        // The worker's script is fetched while the screen waits for the password, not after it.
        if (step === 1) await until(() => harness.workerRequests.length === 1);
      },
    );
    expect(results).toEqual([
      undefined,
      undefined,
      { created: 1, ended: 0 },
      known,
      { created: 1, ended: 1 },
      known,
      { created: 2, ended: 2 },
      undefined,
      { created: 3, ended: 2 },
    ]);
    expect(harness.workerRequests.length).toBe(3);
  }, 60_000);

  it("derives on the page's thread when a prewarmed worker could not start", async () => {
    harness.workerRequests.length = 0;
    harness.refuseWorkers = true;
    try {
      const results = await runSteps(["prewarm", "counts", "derive", "derive", "counts"], async (step) => {
        if (step === 0) await until(() => harness.workerRequests.length > 0);
      });
      const known = vectors.argon2idMin.authKey;
      // The refused worker may already have been ended by its error when the counts are read.
      expect(results).toEqual([undefined, expect.objectContaining({ created: 1 }), known, known, expect.objectContaining({ created: 2 })]);
    } finally {
      harness.refuseWorkers = false;
    }
  }, 60_000);

  it("derives on the page's thread when the worker cannot start", async () => {
    harness.refuseWorkers = true;
    try {
      const known = vectors.argon2idMin.authKey;
      expect(await runSteps(["derive", "derive", "counts"])).toEqual([known, known, expect.objectContaining({ created: 2 })]);
    } finally {
      harness.refuseWorkers = false;
    }
  }, 60_000);
});
