// The four secretstream (XChaCha20-Poly1305) operations the file stream is built on, and their plain
// form through libsodium.js's wrapper. A stream's state is an address on libsodium's heap, so every
// form of these operations can carry on a stream another form started.
import type { StateAddress } from "libsodium-wrappers-sumo";
import type { Sodium } from "./sodium";

/** The state's heap address (the wrapper's typings call it an object, but it hands out the number). */
export type StreamState = number;

export interface PulledChunk {
  message: Uint8Array;
  tag: number;
}

export interface SecretStream {
  initPush(key: Uint8Array): { state: StreamState; header: Uint8Array };
  push(state: StreamState, chunk: Uint8Array, tag: number): Uint8Array;
  initPull(header: Uint8Array, key: Uint8Array): StreamState;
  /** The chunk's plaintext and tag, or false when it fails authentication; throws for a chunk under
   *  17 bytes. */
  pull(state: StreamState, chunk: Uint8Array): PulledChunk | false;
  /** Wipes and frees a state no longer needed (the wrapper leaves that to nobody). */
  release(state: StreamState): void;
}

export const STATE_BYTES = 52;

/** What the stream needs of libsodium's Emscripten module (the wrapper's `libsodium`). */
export interface StreamModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(address: number): void;
  _crypto_secretstream_xchacha20poly1305_init_push(state: number, header: number, key: number): number;
  _crypto_secretstream_xchacha20poly1305_push(
    state: number, out: number, outlenP: number, m: number, mlen: number, mlenHigh: number,
    ad: number, adlen: number, adlenHigh: number, tag: number,
  ): number;
  _crypto_secretstream_xchacha20poly1305_init_pull(state: number, header: number, key: number): number;
  _crypto_secretstream_xchacha20poly1305_pull(
    state: number, m: number, mlenP: number, tagP: number, c: number, clen: number, clenHigh: number,
    ad: number, adlen: number, adlenHigh: number,
  ): number;
}

export function streamModule(sodium: Sodium): StreamModule | undefined {
  const lib = (sodium as unknown as { libsodium?: Partial<StreamModule> }).libsodium;
  const needed = [
    lib?._malloc,
    lib?._free,
    lib?._crypto_secretstream_xchacha20poly1305_init_push,
    lib?._crypto_secretstream_xchacha20poly1305_push,
    lib?._crypto_secretstream_xchacha20poly1305_init_pull,
    lib?._crypto_secretstream_xchacha20poly1305_pull,
  ];
  return needed.every((f) => typeof f === "function") ? (lib as StreamModule) : undefined;
}

const fromAddress = (state: StateAddress) => state as unknown as StreamState;
const toAddress = (state: StreamState) => state as unknown as StateAddress;

export function wrapperSecretStream(sodium: Sodium): SecretStream {
  const lib = streamModule(sodium);
  return {
    initPush(key) {
      const { state, header } = sodium.crypto_secretstream_xchacha20poly1305_init_push(key);
      return { state: fromAddress(state), header };
    },
    push: (state, chunk, tag) => sodium.crypto_secretstream_xchacha20poly1305_push(toAddress(state), chunk, null, tag),
    initPull: (header, key) => fromAddress(sodium.crypto_secretstream_xchacha20poly1305_init_pull(header, key)),
    pull: (state, chunk) => sodium.crypto_secretstream_xchacha20poly1305_pull(toAddress(state), chunk, null),
    release(state) {
      if (!lib) return;
      lib.HEAPU8.fill(0, state, state + STATE_BYTES);
      lib._free(state);
    },
  };
}
