// The secretstream straight on libsodium's WebAssembly heap. The wrapper allocates, copies and frees
// two chunk-sized heap blocks per call and leaves the plaintext behind in freed memory; here one
// block is kept for the page's life and reused by every stream: the chunk is written into it, the
// WebAssembly function runs, the result is copied out and the plaintext part is zeroed again, success
// or failure. Calls are synchronous, so streams that take turns never see each other's bytes. Only
// the 52-byte state is a stream's own. Whatever the block does not take (a key that is not 32 bytes,
// a chunk that is not bytes or is larger than a chunk can be) goes through the wrapper, which works
// on the same states.
import { type SecretStream, STATE_BYTES, type StreamModule, streamModule, wrapperSecretStream } from "./secret-stream";
import { CHUNK_SIZE } from "./file-stream-core";
import type { Sodium } from "./sodium";

const MAX_CHUNK_BYTES = CHUNK_SIZE;
const KEY_BYTES = 32;
const HEADER_BYTES = 24;
const ABYTES = 17;

// Layout of the block: key, header, tag byte, then the plaintext and the ciphertext areas.
const KEY_AT = 0;
const HEADER_AT = KEY_AT + KEY_BYTES;
const TAG_AT = HEADER_AT + HEADER_BYTES;
const PLAIN_AT = 64;
const CIPHER_AT = PLAIN_AT + MAX_CHUNK_BYTES;
export const BLOCK_BYTES = CIPHER_AT + MAX_CHUNK_BYTES + ABYTES;

let blockModule: StreamModule | undefined;
let block = 0;

function blockOf(lib: StreamModule): number | undefined {
  if (blockModule !== lib) {
    const address = lib._malloc(BLOCK_BYTES) >>> 0;
    if (!address) return undefined;
    // Freed blocks are not cleared by the wrapper; start from zeros so only our bytes are ever here.
    lib.HEAPU8.fill(0, address, address + BLOCK_BYTES);
    blockModule = lib;
    block = address;
  }
  return block;
}

function newState(lib: StreamModule): number | undefined {
  const state = lib._malloc(STATE_BYTES) >>> 0;
  return state || undefined;
}

// A fresh array filled from a view: JavaScriptCore's slice() on the WebAssembly memory can be slow.
function copyOut(heap: Uint8Array, from: number, to: number): Uint8Array {
  const bytes = new Uint8Array(to - from);
  bytes.set(heap.subarray(from, to));
  return bytes;
}

const isKey = (key: unknown): key is Uint8Array => key instanceof Uint8Array && key.length === KEY_BYTES;

export function heapSecretStream(sodium: Sodium): SecretStream {
  const wrapper = wrapperSecretStream(sodium);
  const lib = streamModule(sodium);
  if (!lib) return wrapper;

  // Runs `work` with the key in the block and a fresh state; the key is wiped afterwards.
  const initWith = <T>(key: Uint8Array, work: (heap: Uint8Array, at: number, state: number) => T): T | undefined => {
    const at = isKey(key) ? blockOf(lib) : undefined;
    const state = at === undefined ? undefined : newState(lib);
    if (at === undefined || state === undefined) return undefined;
    const heap = lib.HEAPU8;
    try {
      heap.set(key, at + KEY_AT);
      return work(heap, at, state);
    } catch (error) {
      lib._free(state);
      throw error;
    } finally {
      heap.fill(0, at + KEY_AT, at + KEY_AT + KEY_BYTES);
    }
  };

  return {
    initPush(key) {
      const pushed = initWith(key, (heap, at, state) => {
        if (lib._crypto_secretstream_xchacha20poly1305_init_push(state, at + HEADER_AT, at + KEY_AT) !== 0) {
          throw new Error("invalid usage");
        }
        return { state, header: copyOut(heap, at + HEADER_AT, at + HEADER_AT + HEADER_BYTES) };
      });
      return pushed ?? wrapper.initPush(key);
    },

    push(state, chunk, tag) {
      const at = chunk instanceof Uint8Array && chunk.length <= MAX_CHUNK_BYTES ? blockOf(lib) : undefined;
      if (at === undefined) return wrapper.push(state, chunk, tag);
      const heap = lib.HEAPU8;
      const plainAt = at + PLAIN_AT;
      const cipherAt = at + CIPHER_AT;
      try {
        heap.set(chunk, plainAt);
        const status = lib._crypto_secretstream_xchacha20poly1305_push(
          state, cipherAt, 0, plainAt, chunk.length, 0, 0, 0, 0, tag,
        );
        if (status !== 0) throw new Error("invalid usage");
        return copyOut(heap, cipherAt, cipherAt + chunk.length + ABYTES);
      } finally {
        heap.fill(0, plainAt, plainAt + chunk.length);
      }
    },

    initPull(header, key) {
      if (!(header instanceof Uint8Array) || header.length !== HEADER_BYTES) return wrapper.initPull(header, key);
      const pulled = initWith(key, (heap, at, state) => {
        heap.set(header, at + HEADER_AT);
        if (lib._crypto_secretstream_xchacha20poly1305_init_pull(state, at + HEADER_AT, at + KEY_AT) !== 0) {
          throw new Error("invalid usage");
        }
        return state;
      });
      return pulled ?? wrapper.initPull(header, key);
    },

    pull(state, chunk) {
      const fits = chunk instanceof Uint8Array && chunk.length >= ABYTES && chunk.length <= MAX_CHUNK_BYTES + ABYTES;
      const at = fits ? blockOf(lib) : undefined;
      if (at === undefined) return wrapper.pull(state, chunk);
      const heap = lib.HEAPU8;
      const plainAt = at + PLAIN_AT;
      const cipherAt = at + CIPHER_AT;
      const plainLength = chunk.length - ABYTES;
      try {
        heap.set(chunk, cipherAt);
        const status = lib._crypto_secretstream_xchacha20poly1305_pull(
          state, plainAt, 0, at + TAG_AT, cipherAt, chunk.length, 0, 0, 0, 0,
        );
        if (status !== 0) return false;
        return { message: copyOut(heap, plainAt, plainAt + plainLength), tag: heap[at + TAG_AT]! };
      } finally {
        heap.fill(0, plainAt, plainAt + plainLength);
        heap[at + TAG_AT] = 0;
      }
    },

    release: wrapper.release,
  };
}

/** The block's bytes, for the test that checks the plaintext and key are wiped after each call. */
export function streamBlockForTest(): Uint8Array | undefined {
  return blockModule?.HEAPU8.subarray(block, block + BLOCK_BYTES);
}
