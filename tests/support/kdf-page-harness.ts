// For tests and benchmarks only: pages built the way the app's are (two entries, one shared chunk)
// around the key derivation, served on loopback and opened in headless Chromium. Each page counts the
// workers it starts and ends and exposes `deriveFromPassword` and `prewarmKeyDerivation` to
// page.evaluate.
import { build } from "esbuild";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser } from "playwright-core";

export const CHROMIUM = "/usr/bin/chromium";

export interface KdfHarness {
  origin: string;
  browser: Browser;
  dir: string;
  /** Paths the browser asked for as worker scripts. */
  workerRequests: string[];
  refuseWorkers: boolean;
  close(): Promise<void>;
}

/** `cryptoDir`: the folder of these modules (pass it when running from a bundle). */
export async function startKdfHarness(cryptoDir = join(import.meta.dirname, "..", "..", "web", "crypto")): Promise<KdfHarness> {
  const crypto = cryptoDir;
  const dir = mkdtempSync(join(tmpdir(), "kdf-harness-"));
  writeFileSync(
    join(dir, "page.ts"),
    `import ${JSON.stringify(join(crypto, "kdf-worker"))};
     import { deriveFromPassword } from ${JSON.stringify(join(crypto, "password-keys"))};
     import { prewarmKeyDerivation } from ${JSON.stringify(join(crypto, "argon2"))};
     const counts = { created: 0, ended: 0 };
     const Original = Worker;
     globalThis.Worker = class extends Original {
       constructor(url: string | URL, options?: WorkerOptions) { super(url, options); counts.created++; }
       override terminate() { counts.ended++; super.terminate(); }
     };
     Object.assign(globalThis, { counts, deriveFromPassword, prewarmKeyDerivation });`,
  );
  writeFileSync(join(dir, "other.ts"), `import ${JSON.stringify(join(crypto, "kdf-worker"))};`);
  await build({
    entryPoints: { page: join(dir, "page.ts"), other: join(dir, "other.ts") },
    outdir: join(dir, "out"),
    bundle: true,
    splitting: true,
    format: "esm",
    target: ["es2022"],
    chunkNames: "shared-[hash]",
    minify: true,
    logLevel: "error",
  });
  writeFileSync(join(dir, "out", "index.html"), '<!doctype html><script type="module" src="./page.js"></script>');

  const harness = { workerRequests: [] as string[], refuseWorkers: false } as KdfHarness;
  const server = createServer((request, response) => {
    const path = join(dir, "out", (request.url ?? "/").split("?")[0] ?? "/");
    const isWorker = request.headers["sec-fetch-dest"] === "worker";
    if (isWorker) harness.workerRequests.push(request.url ?? "");
    if ((isWorker && harness.refuseWorkers) || !existsSync(path) || path.endsWith("/")) {
      response.writeHead(404).end();
      return;
    }
    const type = path.endsWith(".html") ? "text/html" : "text/javascript";
    response.writeHead(200, { "content-type": type }).end(readFileSync(path));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
  return Object.assign(harness, {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    browser,
    dir,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(dir, { recursive: true, force: true });
    },
  });
}
