// Page cryptography figures beside native libsodium on the same machine. Not a timed test; run:
//   npx esbuild tests/bench/crypto-bench.ts --bundle --platform=node --format=esm \
//     --external:esbuild --external:playwright-core --outfile=build/crypto-bench.mjs \
//     && node build/crypto-bench.mjs
// (build the native baseline first: make -C build bench_crypto). Node runs the same libsodium.js
// WebAssembly as the page; Argon2id runs in place here, as it does inside the page's worker.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import {
  encryptJson,
  decryptJson,
  CHUNK_SIZE,
  fileDecryptor,
  fileEncryptor,
  deriveFromPassword,
  newKdfParams,
  randomKey,
} from "../../web/crypto";
import { CHROMIUM, startKdfHarness } from "../support/kdf-page-harness";

async function medianMs(runs: number, work: () => Promise<void>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

function kibRecord(index: number): { id: string; notes: string } {
  const head = `{"id":"item-${index}","notes":"`;
  return { id: `item-${index}`, notes: "x".repeat(1024 - head.length - 2) };
}

async function argon2idNewMaterial(): Promise<number> {
  const params = await newKdfParams();
  return medianMs(5, async () => {
    await deriveFromPassword("correct horse battery staple", params);
  });
}

async function decryptRecords(count: number): Promise<number> {
  const key = await randomKey();
  const texts: string[] = [];
  for (let i = 0; i < count; i++) texts.push(await encryptJson(key, "cache:item:0", kibRecord(i)));
  if (JSON.stringify(kibRecord(0)).length !== 1024) throw new Error("records must be 1 KiB");
  return medianMs(5, async () => {
    for (const text of texts) await decryptJson(key, "cache:item:0", text);
  });
}

async function fileStream(): Promise<{ encryptMs: number; decryptMs: number }> {
  const key = await randomKey();
  const plain = new Uint8Array(64 * 1024 * 1024).map((_, i) => i & 0xff);
  const count = plain.length / CHUNK_SIZE;
  let header: Uint8Array = new Uint8Array(0);
  let chunks: Uint8Array[] = [];
  const encryptMs = await medianMs(3, async () => {
    const encryptor = await fileEncryptor(key);
    header = encryptor.header;
    chunks = [];
    for (let i = 0; i < count; i++) {
      chunks.push(encryptor.push(plain.subarray(i * CHUNK_SIZE, (i + 1) * CHUNK_SIZE), i === count - 1));
    }
  });
  const decryptMs = await medianMs(3, async () => {
    const decryptor = await fileDecryptor(header, key);
    for (const chunk of chunks) decryptor.pull(chunk);
    decryptor.finish();
  });
  return { encryptMs, decryptMs };
}

// In headless Chromium, through the worker as the app runs it: the time of one derivation (worker
// start, library start and Argon2id) and the longest stall of the page's own thread meanwhile.
async function argon2idInBrowserWorker(): Promise<{ ms: number; pageStallMs: number } | undefined> {
  if (!existsSync(CHROMIUM)) return undefined;
  const harness = await startKdfHarness(join(process.cwd(), "web", "crypto"));
  try {
    const page = await harness.browser.newPage();
    await page.goto(`${harness.origin}/index.html`);
    await page.waitForFunction(() => "deriveFromPassword" in globalThis);
    const params = await newKdfParams();
    return await page.evaluate(async (kdf) => {
      const derive = (globalThis as unknown as { deriveFromPassword: (p: string, k: object) => Promise<unknown> }).deriveFromPassword;
      const times: number[] = [];
      let stall = 0;
      for (let i = 0; i < 5; i++) {
        let last = performance.now();
        const timer = setInterval(() => {
          const now = performance.now();
          stall = Math.max(stall, now - last);
          last = now;
        }, 4);
        const start = performance.now();
        await derive("correct horse battery staple", kdf);
        times.push(performance.now() - start);
        clearInterval(timer);
      }
      times.sort((a, b) => a - b);
      return { ms: times[2]!, pageStallMs: stall };
    }, params);
  } finally {
    await harness.close();
  }
}

function nativeFigures(): Record<string, number> | undefined {
  const binary = join(process.cwd(), "build", "bench_crypto");
  if (!existsSync(binary)) return undefined;
  return JSON.parse(execFileSync(binary, { encoding: "utf8" })) as Record<string, number>;
}

const page = {
  argon2idNewMaterialMs: await argon2idNewMaterial(),
  decrypt10000RecordsMs: await decryptRecords(10_000),
  ...(await fileStream().then((f) => ({ fileStream64MiBEncryptMs: f.encryptMs, fileStream64MiBDecryptMs: f.decryptMs }))),
};
const native = nativeFigures();
console.log("figure                          page (ms)   native (ms)   ratio");
for (const [name, ms] of Object.entries(page)) {
  const base = native?.[name];
  const ratio = base ? (ms / base).toFixed(2) : "-";
  console.log(`${name.padEnd(32)}${ms.toFixed(1).padStart(9)}${(base?.toFixed(1) ?? "-").padStart(14)}${ratio.padStart(8)}`);
}
const browser = await argon2idInBrowserWorker();
if (browser) {
  const base = native?.argon2idNewMaterialMs;
  console.log(
    `argon2id in a Chromium worker: ${browser.ms.toFixed(1)} ms` +
      (base ? ` (ratio ${(browser.ms / base).toFixed(2)})` : "") +
      `, longest page-thread stall meanwhile ${browser.pageStallMs.toFixed(1)} ms`,
  );
}
if (native?.decrypt10000RecordsNoParseMs !== undefined) {
  console.log(`native decrypt without JSON parse: ${native.decrypt10000RecordsNoParseMs.toFixed(1)} ms`);
}
