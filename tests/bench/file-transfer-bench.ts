// File transfer figures: a 64 MiB upload from a picked file and its download, against the stand-in
// on loopback (in a process of its own), with real libsodium. Not a timed test; run:
//   npx esbuild tests/bench/file-bench-service.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/file-bench-service.mjs
//   npx esbuild tests/bench/file-transfer-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/file-transfer-bench.mjs && node --expose-gc build/file-transfer-bench.mjs
// Targets: at least 60 MiB/s each way; peak extra memory of the client during each at most twice
// the file (measured as resident set size above the level before, sampled every few ms and after
// every chunk).
import { spawn } from "node:child_process";
import { loadavg } from "node:os";
import { randomBytes } from "node:crypto";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { CHUNK_SIZE, fileDecryptor, fileEncryptor, fromBase64Url, newFileKey, randomKey, toBase64Url } from "../../web/crypto";
import { downloadFile, uploadFile, type FolderRef } from "../../web/documents";
import { createHttpClient, type HttpClient } from "../../web/service";
import { createTestFetch } from "../service/node-fetch";

const MIB = 1024 * 1024;
const SIZE = 64 * MIB;
const RUNS = 3;

interface Described {
  origin: string;
  token: string;
  folderId: string;
  folderKey: string;
}

async function startService(): Promise<{ described: Described; stop(): void }> {
  const here = dirname(fileURLToPath(import.meta.url));
  const child = spawn(process.execPath, [join(here, "file-bench-service.mjs")], { stdio: ["ignore", "pipe", "inherit"] });
  const line = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`stand-in ended with ${code}`)));
  });
  return { described: JSON.parse(line) as Described, stop: () => child.kill("SIGTERM") };
}

class PeakMemory {
  private base = 0;
  private peak = 0;
  private timer: NodeJS.Timeout | undefined;

  start(): void {
    (globalThis as { gc?: () => void }).gc?.();
    this.base = process.memoryUsage.rss();
    this.peak = this.base;
    this.timer = setInterval(() => this.sample(), 2);
  }

  sample(): void {
    this.peak = Math.max(this.peak, process.memoryUsage.rss());
  }

  stop(): number {
    clearInterval(this.timer);
    this.sample();
    return this.peak - this.base;
  }
}

function sampling(http: HttpClient, memory: PeakMemory): HttpClient {
  return {
    ...http,
    get: async (path) => {
      const answer = await http.get(path);
      memory.sample();
      return answer;
    },
    putBytes: async (path, bytes) => {
      memory.sample();
      const answer = await http.putBytes(path, bytes);
      memory.sample();
      return answer;
    },
  };
}

// The two parts of a transfer measured alone: the file stream in memory, and moving the same
// sealed chunks over loopback without any cryptography.
async function parts(http: HttpClient, folder: FolderRef, plain: Uint8Array): Promise<Record<string, number>> {
  const key = await randomKey();
  const encryptor = await fileEncryptor(key);
  const count = plain.length / CHUNK_SIZE;
  let started = performance.now();
  const sealed: Uint8Array[] = [];
  for (let i = 0; i < count; i++) sealed.push(encryptor.push(plain.subarray(i * CHUNK_SIZE, (i + 1) * CHUNK_SIZE), i === count - 1));
  const encrypt = performance.now() - started;
  const decryptor = await fileDecryptor(encryptor.header, key);
  started = performance.now();
  for (const chunk of sealed) decryptor.pull(chunk);
  const decrypt = performance.now() - started;
  const id = globalThis.crypto.randomUUID();
  await http.post(`/api/folders/${folder.id}/files`, {
    id,
    wrappedFileKey: (await newFileKey(folder.key)).wrappedFileKey,
    header: await toBase64Url(encryptor.header),
    keyVersion: 1,
    size: sealed.reduce((n, c) => n + c.length, 0),
    chunkCount: count,
  });
  started = performance.now();
  for (let i = 0; i < count; i++) await http.putBytes(`/api/files/${id}/chunks/${i}`, sealed[i]!);
  const put = performance.now() - started;
  await http.post(`/api/files/${id}/commit`, {});
  started = performance.now();
  for (let i = 0; i < count; i++) await http.get(`/api/files/${id}/chunks/${i}`);
  const get = performance.now() - started;
  await http.del(`/api/files/${id}`);
  return { encrypt, decrypt, put, get };
}

const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function main(): Promise<void> {
  const { described, stop } = await startService();
  try {
    const http = createHttpClient({
      base: described.origin,
      fetch: createTestFetch(),
      credentials: "omit",
      auth: { headers: () => ({ authorization: `Bearer ${described.token}` }), refresh: async () => false },
    });
    const folder: FolderRef = {
      id: described.folderId,
      vaultId: null,
      name: "Files",
      kind: "folder",
      keep: undefined,
      key: await fromBase64Url(described.folderKey),
      keyVersion: 1,
    };
    const plain = new Uint8Array(randomBytes(SIZE));
    const file = new Blob([plain]);
    const picked = { name: "bench.bin", type: "", size: file.size, slice: (start: number, end: number) => file.slice(start, end) };
    const up: number[] = [];
    const down: number[] = [];
    const upMemory: number[] = [];
    const downMemory: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      const memory = new PeakMemory();
      memory.start();
      let started = performance.now();
      const { fileId } = await uploadFile(sampling(http, memory), folder, picked);
      up.push(performance.now() - started);
      upMemory.push(memory.stop());

      memory.start();
      started = performance.now();
      let bytes: Uint8Array | null = await downloadFile(sampling(http, memory), folder, fileId);
      down.push(performance.now() - started);
      downMemory.push(memory.stop());
      if (bytes.length !== SIZE) throw new Error(`downloaded ${bytes.length} bytes`);
      bytes = null;
      await http.del(`/api/files/${fileId}`);
    }
    const alone = await parts(http, folder, plain);
    const rate = (ms: number) => (SIZE / MIB / (ms / 1000)).toFixed(1);
    const mib = (bytes: number) => (bytes / MIB).toFixed(1);
    console.log(`upload 64 MiB: median ${median(up).toFixed(0)} ms = ${rate(median(up))} MiB/s (runs ${up.map((t) => t.toFixed(0)).join(", ")} ms); target ≥ 60 MiB/s`);
    console.log(`download 64 MiB: median ${median(down).toFixed(0)} ms = ${rate(median(down))} MiB/s (runs ${down.map((t) => t.toFixed(0)).join(", ")} ms); target ≥ 60 MiB/s`);
    console.log(
      `alone: encrypt ${rate(alone.encrypt!)}, decrypt ${rate(alone.decrypt!)}, PUT ${rate(alone.put!)}, GET ${rate(alone.get!)} MiB/s; load average ${loadavg()[0]!.toFixed(1)}`,
    );
    console.log(`peak extra memory, upload: ${upMemory.map(mib).join(", ")} MiB; download: ${downMemory.map(mib).join(", ")} MiB; target ≤ 128 MiB`);
  } finally {
    stop();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exit(1);
});
