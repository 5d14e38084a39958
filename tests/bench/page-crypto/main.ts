// The benchmark page of bench_page_crypto: the page cryptography as the app's main page loads it
// (the key-derivation worker in the shared chunk), with one function per figure for the native
// driver to call. Each returns milliseconds; the driver alternates them and takes medians.
import { argon2id, prewarmKeyDerivation } from "../../../web/crypto/argon2";
import { runArgon2Task, type Argon2Task } from "../../../web/crypto/argon2-task";
import { CHUNK_SIZE } from "../../../web/crypto/file-stream";
import { decryptorOver, encryptorOver } from "../../../web/crypto/file-stream-core";
import "../../../web/crypto/kdf-worker";
import { randomKey } from "../../../web/crypto/random";
import type { SecretStream } from "../../../web/crypto/secret-stream";
import { wrapperSecretStream } from "../../../web/crypto/secret-stream";
import { heapSecretStream } from "../../../web/crypto/secret-stream-heap";
import { sodiumReady } from "../../../web/crypto/sodium";

const MASTER: Omit<Argon2Task, "password"> = {
  salt: new Uint8Array(16).fill(7),
  opslimit: 3,
  memlimit: 64 * 1024 * 1024,
  outputLength: 64,
};
const password = () => new TextEncoder().encode("correct horse battery staple");

/** Runs `work` while a 4 ms timer watches the page's thread; the longest gap between its ticks. */
async function watchingStalls(work: () => Promise<void>): Promise<{ ms: number; stallMs: number }> {
  let last = performance.now();
  let stall = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    stall = Math.max(stall, now - last);
    last = now;
  }, 4);
  const start = performance.now();
  await work();
  const ms = performance.now() - start;
  clearInterval(timer);
  return { ms, stallMs: Math.max(stall, performance.now() - last) };
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let plain: Uint8Array | undefined;
let sealed: { header: Uint8Array; chunks: Uint8Array[]; key: Uint8Array } | undefined;

async function streams(): Promise<Record<string, SecretStream>> {
  const sodium = await sodiumReady();
  return { heap: heapSecretStream(sodium), wrapper: wrapperSecretStream(sodium) };
}

const bench = {
  /** Argon2id on the page's own thread (libsodium already started there). */
  async pageThread() {
    await sodiumReady();
    return watchingStalls(async () => void (await runArgon2Task({ ...MASTER, password: password() })));
  },
  /** Through a worker started when the derivation is asked for. */
  async coldWorker() {
    return watchingStalls(async () => void (await argon2id({ ...MASTER, password: password() })));
  },
  /** Through a worker prewarmed when the screen was shown, `typingMs` before the password comes. */
  async warmWorker(typingMs: number) {
    let derivation = { ms: 0, stallMs: 0 };
    const whole = await watchingStalls(async () => {
      prewarmKeyDerivation();
      await pause(typingMs);
      derivation = await watchingStalls(async () => void (await argon2id({ ...MASTER, password: password() })));
    });
    return { ms: derivation.ms, stallMs: whole.stallMs };
  },
  /** 64 MiB through the file stream in 4 MiB chunks, on one path. */
  async encrypt(path: string) {
    plain ??= new Uint8Array(64 * 1024 * 1024).map((_, i) => i & 0xff);
    const stream = (await streams())[path]!;
    const key = await randomKey();
    const count = plain.length / CHUNK_SIZE;
    const start = performance.now();
    const encryptor = encryptorOver(stream, key);
    const chunks: Uint8Array[] = [];
    for (let i = 0; i < count; i++) chunks.push(encryptor.push(plain.subarray(i * CHUNK_SIZE, (i + 1) * CHUNK_SIZE), i === count - 1));
    const ms = performance.now() - start;
    sealed = { header: encryptor.header, chunks, key };
    return { ms };
  },
  async decrypt(path: string) {
    if (!sealed) await bench.encrypt("heap");
    const { header, chunks, key } = sealed!;
    const stream = (await streams())[path]!;
    const start = performance.now();
    const decryptor = decryptorOver(stream, header, key);
    for (const chunk of chunks) decryptor.pull(chunk);
    decryptor.finish();
    return { ms: performance.now() - start };
  },
};

Object.assign(globalThis, { pageBench: bench });
