// The benchmark page of bench_page_crypto: the page cryptography as the app's main page loads it
// (the key-derivation worker in the shared chunk), with one function per figure for the native
// driver to call. Each returns milliseconds; the driver alternates them and takes medians.
import sodium from "libsodium-wrappers-sumo";
import {
  CHUNK_SIZE,
  deriveFromPassword,
  fileDecryptor,
  fileEncryptor,
  type KdfParams,
  prewarmKeyDerivation,
  randomKey,
  sodiumReady,
} from "../../../web/crypto";
import "../../../web/crypto/kdf-worker";

const MASTER: KdfParams = { alg: "argon2id13", opslimit: 3, memlimit: 64 * 1024 * 1024, salt: "BwcHBwcHBwcHBwcHBwcHBw" };
const PASSWORD = "correct horse battery staple";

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

/** The derivation where no worker can start: on the page's own thread. */
async function onPageThread(work: () => Promise<void>): Promise<void> {
  const saved = globalThis.Worker;
  Object.assign(globalThis, { Worker: undefined });
  try {
    await work();
  } finally {
    Object.assign(globalThis, { Worker: saved });
  }
}

// The file stream as it was: every chunk through libsodium.js's wrapper functions.
const wrapperStream = {
  encryptor(key: Uint8Array) {
    const { state, header } = sodium.crypto_secretstream_xchacha20poly1305_init_push(key);
    return {
      header,
      push: (chunk: Uint8Array, last = false) =>
        sodium.crypto_secretstream_xchacha20poly1305_push(state, chunk, null, last ? 3 : 0),
    };
  },
  decryptor(header: Uint8Array, key: Uint8Array) {
    const state = sodium.crypto_secretstream_xchacha20poly1305_init_pull(header, key);
    return {
      pull(chunk: Uint8Array) {
        const result = sodium.crypto_secretstream_xchacha20poly1305_pull(state, chunk, null);
        if (!result) throw new Error("File chunk failed authentication");
        return result.message;
      },
      finish() {},
    };
  },
};
const heapStream = {
  encryptor: (key: Uint8Array) => fileEncryptor(key),
  decryptor: (header: Uint8Array, key: Uint8Array) => fileDecryptor(header, key),
};
const streams = { heap: heapStream, wrapper: wrapperStream };

let plain: Uint8Array | undefined;
let sealed: { header: Uint8Array; chunks: Uint8Array[]; key: Uint8Array } | undefined;

const bench = {
  async ready() {
    await sodiumReady();
  },
  async pageThread() {
    return watchingStalls(() => onPageThread(async () => void (await deriveFromPassword(PASSWORD, MASTER))));
  },
  /** Through a worker started when the derivation is asked for. */
  async coldWorker() {
    return watchingStalls(async () => void (await deriveFromPassword(PASSWORD, MASTER)));
  },
  /** Through a worker prewarmed when the screen was shown, `typingMs` before the password comes. */
  async warmWorker(typingMs: number) {
    let derivation = { ms: 0, stallMs: 0 };
    const whole = await watchingStalls(async () => {
      prewarmKeyDerivation();
      await pause(typingMs);
      derivation = await watchingStalls(async () => void (await deriveFromPassword(PASSWORD, MASTER)));
    });
    return { ms: derivation.ms, stallMs: whole.stallMs, derivationStallMs: derivation.stallMs };
  },
  /** 64 MiB through the file stream in 4 MiB chunks, one way of working it. */
  async encrypt(path: keyof typeof streams) {
    await sodiumReady();
    plain ??= new Uint8Array(64 * 1024 * 1024).map((_, i) => i & 0xff);
    const key = await randomKey();
    const count = plain.length / CHUNK_SIZE;
    const start = performance.now();
    const encryptor = await streams[path].encryptor(key);
    const chunks: Uint8Array[] = [];
    for (let i = 0; i < count; i++) chunks.push(encryptor.push(plain.subarray(i * CHUNK_SIZE, (i + 1) * CHUNK_SIZE), i === count - 1));
    const ms = performance.now() - start;
    sealed = { header: encryptor.header, chunks, key };
    return { ms };
  },
  async decrypt(path: keyof typeof streams) {
    if (!sealed) await bench.encrypt("heap");
    const { header, chunks, key } = sealed!;
    const start = performance.now();
    const decryptor = await streams[path].decryptor(header, key);
    for (const chunk of chunks) decryptor.pull(chunk);
    decryptor.finish();
    return { ms: performance.now() - start };
  },
};

Object.assign(globalThis, { pageBench: bench });
