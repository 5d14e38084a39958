import { describe, expect, it } from "vitest";
import { fromBase64Url } from "./base64url";
import { CryptoError } from "./errors";
import { CHUNK_SIZE, chunkCount, encryptedFileSize, fileDecryptor, fileEncryptor } from "./file-stream";
import { decryptorOver, encryptorOver } from "./file-stream-core";
import { randomKey } from "./random";
import { type SecretStream, STATE_BYTES, streamModule, wrapperSecretStream } from "./secret-stream";
import { heapSecretStream, streamBlockForTest } from "./secret-stream-heap";
import { sodiumReady } from "./sodium";
import vectors from "./testdata/vectors.json";

async function failure(work: () => unknown): Promise<{ code: string; message: string }> {
  try {
    await work();
  } catch (error) {
    if (error instanceof CryptoError) return { code: error.code, message: error.message };
    return { code: `not a CryptoError: ${String(error)}`, message: "" };
  }
  return { code: "no error", message: "" };
}

const HEADER_INVALID = { code: "DECRYPT_FAILED", message: "File header is invalid" };
const CHUNK_FAILED = { code: "DECRYPT_FAILED", message: "File chunk failed authentication" };
const AFTER_FINAL = { code: "DECRYPT_FAILED", message: "Data found after the final chunk" };
const TRUNCATED = { code: "TRUNCATED", message: "File is incomplete: the final chunk is missing" };

const flip = (chunk: Uint8Array, at: number) => {
  const copy = chunk.slice();
  copy[at] = (copy[at] ?? 0) ^ 1;
  return copy;
};

const paths: [string, () => Promise<SecretStream>][] = [
  ["on libsodium's heap", async () => heapSecretStream(await sodiumReady())],
  ["through the wrapper", async () => wrapperSecretStream(await sodiumReady())],
];

describe.each(paths)("file stream %s", (_path, streamOf) => {
  async function encryptFile(key: Uint8Array, plain: Uint8Array) {
    const encryptor = encryptorOver(await streamOf(), key);
    const count = chunkCount(plain.length);
    const chunks: Uint8Array[] = [];
    for (let i = 0; i < count; i++) {
      chunks.push(encryptor.push(plain.subarray(i * CHUNK_SIZE, (i + 1) * CHUNK_SIZE), i === count - 1));
    }
    return { header: encryptor.header, chunks };
  }

  async function pullAll(header: Uint8Array, key: Uint8Array, chunks: Uint8Array[]) {
    const stream = await streamOf();
    return failure(() => {
      const decryptor = decryptorOver(stream, header, key);
      for (const chunk of chunks) decryptor.pull(chunk);
      decryptor.finish();
    });
  }

  it("decrypts the stream made by native libsodium", async () => {
    const known = vectors.fileStream;
    const decryptor = decryptorOver(await streamOf(), await fromBase64Url(known.header), await fromBase64Url(known.key));
    const text = [];
    for (const chunk of known.chunks) text.push(new TextDecoder().decode(decryptor.pull(await fromBase64Url(chunk))));
    decryptor.finish();
    expect(text).toEqual(known.plain);
  });

  it.each([
    [0, [17]],
    [1, [18]],
    [CHUNK_SIZE - 1, [CHUNK_SIZE + 16]],
    [CHUNK_SIZE, [CHUNK_SIZE + 17]],
    [CHUNK_SIZE + 1, [CHUNK_SIZE + 17, 1 + 17]],
  ])("encrypts %d bytes into chunks of %j and back", async (size, sizes) => {
    const key = await randomKey();
    const plain = new Uint8Array(size).map((_, i) => i * 7);
    const { header, chunks } = await encryptFile(key, plain);
    expect(header).toHaveLength(24);
    expect(chunks.map((c) => c.length)).toEqual(sizes);
    expect(encryptedFileSize(size)).toBe(sizes.reduce((a, b) => a + b, 0));
    const decryptor = decryptorOver(await streamOf(), header, key);
    const back = chunks.map((c) => decryptor.pull(c));
    decryptor.finish();
    expect(Buffer.concat(back).equals(Buffer.from(plain))).toBe(true);
  });

  it("closes the encryptor after the last chunk and keeps it open after a chunk too big", async () => {
    const encryptor = encryptorOver(await streamOf(), await randomKey());
    expect(await failure(() => encryptor.push(new Uint8Array(CHUNK_SIZE + 1)))).toEqual({ code: "CHUNK_TOO_BIG", message: "Chunk exceeds CHUNK_SIZE" });
    encryptor.push(new Uint8Array(3));
    encryptor.push(new Uint8Array(0), true);
    expect(await failure(() => encryptor.push(new Uint8Array(1)))).toEqual({ code: "STREAM_CLOSED", message: "Encryptor already finished" });
    expect(await failure(() => encryptor.push(new Uint8Array(1), true))).toEqual({ code: "STREAM_CLOSED", message: "Encryptor already finished" });
  });

  type Stream = { key: Uint8Array; header: Uint8Array; chunks: Uint8Array[]; other: { key: Uint8Array; header: Uint8Array } };
  it.each<[string, (s: Stream) => Promise<{ code: string; message: string }>, { code: string; message: string }]>([
    ["chunks in swapped order", (s) => pullAll(s.header, s.key, [s.chunks[1]!, s.chunks[0]!]), CHUNK_FAILED],
    ["only the first of two chunks", (s) => pullAll(s.header, s.key, [s.chunks[0]!]), TRUNCATED],
    ["a chunk after the final one", (s) => pullAll(s.header, s.key, [...s.chunks, s.chunks[1]!]), AFTER_FINAL],
    ["another file's header", (s) => pullAll(s.other.header, s.key, s.chunks), CHUNK_FAILED],
    ["another file's key", (s) => pullAll(s.header, s.other.key, s.chunks), CHUNK_FAILED],
    ["a tampered tag byte", (s) => pullAll(s.header, s.key, [flip(s.chunks[0]!, 0), s.chunks[1]!]), CHUNK_FAILED],
    ["a tampered authenticator", (s) => pullAll(s.header, s.key, [s.chunks[0]!, flip(s.chunks[1]!, 17)]), CHUNK_FAILED],
    ["a chunk of 16 bytes", (s) => pullAll(s.header, s.key, [new Uint8Array(16)]), CHUNK_FAILED],
    ["an empty chunk", (s) => pullAll(s.header, s.key, [new Uint8Array(0)]), CHUNK_FAILED],
    ["a chunk larger than any encrypted chunk", (s) => pullAll(s.header, s.key, [new Uint8Array(CHUNK_SIZE + 18)]), CHUNK_FAILED],
    ["a chunk that is not bytes", (s) => pullAll(s.header, s.key, ["chunk" as never]), CHUNK_FAILED],
    ["a 23-byte header", (s) => pullAll(s.header.subarray(1), s.key, s.chunks), HEADER_INVALID],
    ["a header that is not bytes", (s) => pullAll("header" as never, s.key, s.chunks), HEADER_INVALID],
    ["no chunk at all", (s) => pullAll(s.header, s.key, []), TRUNCATED],
  ])("refuses %s", async (_why, run, expected) => {
    const key = await randomKey();
    const encryptor = encryptorOver(await streamOf(), key);
    const chunks = [encryptor.push(Uint8Array.of(1, 2, 3)), encryptor.push(Uint8Array.of(4, 5), true)];
    const otherKey = await randomKey();
    const other = { key: otherKey, header: encryptorOver(await streamOf(), otherKey).header };
    expect(await run({ key, header: encryptor.header, chunks, other })).toEqual(expected);
  });

  // A file key arrives unwrapped from records another member may have written.
  const KEY_LENGTH = { code: "BAD_INPUT", message: "File key must be 32 bytes" };
  it.each<[string, unknown]>([
    ["an empty key", new Uint8Array(0)],
    ["a 31-byte key", new Uint8Array(31)],
    ["a 33-byte key", new Uint8Array(33)],
    ["a key as text", "k".repeat(32)],
    ["a key as a plain list of 32 numbers", Array.from({ length: 32 }, () => 0)],
  ])("refuses %s on both sides as BAD_INPUT", async (_why, key) => {
    const stream = await streamOf();
    expect(await failure(() => encryptorOver(stream, key as Uint8Array))).toEqual(KEY_LENGTH);
    expect(await failure(() => decryptorOver(stream, new Uint8Array(24), key as Uint8Array))).toEqual(KEY_LENGTH);
  });

  it("reads a chunk that failed as failed, then still detects the missing end", async () => {
    const key = await randomKey();
    const { header, chunks } = await encryptFile(key, new Uint8Array(10));
    const decryptor = decryptorOver(await streamOf(), header, key);
    expect(await failure(() => decryptor.pull(flip(chunks[0]!, 5)))).toEqual(CHUNK_FAILED);
    expect(await failure(() => decryptor.finish())).toEqual(TRUNCATED);
  });

  it("wipes and frees a stream's state once its final chunk has passed, once", async () => {
    const released: number[] = [];
    const base = await streamOf();
    const stream: SecretStream = { ...base, release: (state) => (released.push(state), base.release(state)) };
    const key = await randomKey();
    const encryptor = encryptorOver(stream, key);
    const sealed = [encryptor.push(Uint8Array.of(1)), encryptor.push(Uint8Array.of(2), true)];
    expect(released).toHaveLength(1);
    expect(await failure(() => encryptor.push(Uint8Array.of(3), true))).toMatchObject({ code: "STREAM_CLOSED" });
    const decryptor = decryptorOver(stream, encryptor.header, key);
    decryptor.pull(sealed[0]!);
    expect(released).toHaveLength(1);
    decryptor.pull(sealed[1]!);
    decryptor.finish();
    expect(released).toHaveLength(2);
  });
});

describe("file stream on libsodium's heap against the wrapper", () => {
  it("is what the public functions use, which check the key first", async () => {
    const KEY_LENGTH = { code: "BAD_INPUT", message: "File key must be 32 bytes" };
    expect(await failure(() => fileEncryptor(new Uint8Array(31)))).toEqual(KEY_LENGTH);
    expect(await failure(() => fileDecryptor("header" as never, new Uint8Array(31)))).toEqual(KEY_LENGTH);
  });

  it("reads on either path the files made on the other", async () => {
    const key = await randomKey();
    const plain = new Uint8Array(CHUNK_SIZE + 5).map((_, i) => i * 13);
    const [heap, wrapper] = [heapSecretStream(await sodiumReady()), wrapperSecretStream(await sodiumReady())];
    for (const [make, read] of [[heap, wrapper], [wrapper, heap]] as const) {
      const encryptor = encryptorOver(make, key);
      const chunks = [encryptor.push(plain.subarray(0, CHUNK_SIZE)), encryptor.push(plain.subarray(CHUNK_SIZE), true)];
      const decryptor = decryptorOver(read, encryptor.header, key);
      expect(Buffer.concat(chunks.map((c) => decryptor.pull(c))).equals(Buffer.from(plain))).toBe(true);
      decryptor.finish();
    }
    const viaPublic = await fileEncryptor(key);
    const sealed = viaPublic.push(plain.subarray(0, 100), true);
    const opened = await fileDecryptor(viaPublic.header, key);
    expect(opened.pull(sealed)).toEqual(plain.subarray(0, 100));
  });

  it("makes the same bytes as the wrapper from the same state, chunk for chunk", async () => {
    const sodium = await sodiumReady();
    const lib = streamModule(sodium)!;
    const [heap, wrapper] = [heapSecretStream(sodium), wrapperSecretStream(sodium)];
    const { state } = heap.initPush(await randomKey());
    const twin = lib._malloc(STATE_BYTES);
    lib.HEAPU8.copyWithin(twin, state, state + STATE_BYTES);
    for (const [size, tag] of [[0, 0], [1, 0], [4097, 0], [CHUNK_SIZE, 0], [33, 3]] as const) {
      const chunk = new Uint8Array(size).map((_, i) => (i * 31 + size) & 255);
      expect(Buffer.from(heap.push(state, chunk, tag)).equals(Buffer.from(wrapper.push(twin, chunk, tag)))).toBe(true);
    }
    heap.release(state);
    wrapper.release(twin);
  });

  it("leaves neither plaintext nor key in its block, after success or failure", async () => {
    const key = new Uint8Array(32).fill(0x5a);
    const plain = new Uint8Array(1000).fill(0xa5);
    const encryptor = await fileEncryptor(key);
    const sealed = encryptor.push(plain);
    const decryptor = await fileDecryptor(encryptor.header, key);
    expect(decryptor.pull(sealed)).toEqual(plain);
    expect(await failure(() => decryptor.pull(flip(sealed, 40)))).toEqual(CHUNK_FAILED);
    const block = Buffer.from(streamBlockForTest()!);
    expect(block.indexOf(Buffer.alloc(16, 0xa5))).toBe(-1);
    expect(block.indexOf(Buffer.from(key))).toBe(-1);
  });

  it("carries on after libsodium's memory has grown between chunks", async () => {
    const sodium = await sodiumReady();
    const lib = streamModule(sodium)!;
    const key = await randomKey();
    const encryptor = await fileEncryptor(key);
    const first = encryptor.push(Uint8Array.of(1, 2, 3));
    const before = lib.HEAPU8.buffer.byteLength;
    const big = lib._malloc(before * 2);
    expect(lib.HEAPU8.buffer.byteLength).toBeGreaterThan(before);
    lib._free(big);
    const second = encryptor.push(Uint8Array.of(4, 5), true);
    const decryptor = await fileDecryptor(encryptor.header, key);
    expect([...decryptor.pull(first), ...decryptor.pull(second)]).toEqual([1, 2, 3, 4, 5]);
    decryptor.finish();
  });
});
