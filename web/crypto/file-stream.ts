// FileStream: a file as a libsodium secret stream (XChaCha20-Poly1305) of CHUNK_SIZE chunks, each
// authenticated, their order bound, the last one tagged FINAL so a cut-off file is caught.
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { sodiumReady } from "./sodium";

export const CHUNK_SIZE = 4_194_304;
/** Each encrypted chunk is its plaintext plus one tag byte and a 16-byte authenticator. */
export const CHUNK_OVERHEAD = 17;
export const HEADER_BYTES = 24;
export const FILE_KEY_BYTES = 32;

/** libsodium answers a key of another length with a bare TypeError; callers branch on codes. */
function checkFileKey(fileKey: unknown): void {
  if (!(fileKey instanceof Uint8Array) || fileKey.length !== FILE_KEY_BYTES) {
    throw new CryptoError("BAD_INPUT", CRYPTO_MESSAGES.fileKeyLength);
  }
}

export interface FileEncryptor {
  readonly header: Uint8Array;
  push(chunk: Uint8Array, last?: boolean): Uint8Array;
}

export interface FileDecryptor {
  pull(chunk: Uint8Array): Uint8Array;
  finish(): void;
}

/** Chunks a file of `size` bytes takes: an empty file is one empty chunk. */
export function chunkCount(size: number): number {
  return Math.max(1, Math.ceil(size / CHUNK_SIZE));
}

export function encryptedFileSize(size: number): number {
  return size + CHUNK_OVERHEAD * chunkCount(size);
}

export async function fileEncryptor(fileKey: Uint8Array): Promise<FileEncryptor> {
  checkFileKey(fileKey);
  const sodium = await sodiumReady();
  const { state, header } = sodium.crypto_secretstream_xchacha20poly1305_init_push(fileKey);
  let finished = false;
  return {
    header,
    push(chunk: Uint8Array, last = false): Uint8Array {
      if (finished) throw new CryptoError("STREAM_CLOSED", CRYPTO_MESSAGES.streamClosed);
      if (chunk.length > CHUNK_SIZE) throw new CryptoError("CHUNK_TOO_BIG", CRYPTO_MESSAGES.chunkTooBig);
      const tag = last
        ? sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL
        : sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
      if (last) finished = true;
      return sodium.crypto_secretstream_xchacha20poly1305_push(state, chunk, null, tag);
    },
  };
}

export async function fileDecryptor(header: Uint8Array, fileKey: Uint8Array): Promise<FileDecryptor> {
  checkFileKey(fileKey);
  const sodium = await sodiumReady();
  if (!(header instanceof Uint8Array) || header.length !== HEADER_BYTES) {
    throw new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileHeaderInvalid);
  }
  const state = sodium.crypto_secretstream_xchacha20poly1305_init_pull(header, fileKey);
  let ended = false;
  const failed = () => new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileChunkFailed);
  return {
    pull(chunk: Uint8Array): Uint8Array {
      if (ended) throw new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileDataAfterFinal);
      // libsodium throws for a chunk under 17 bytes and answers false for one that fails
      // authentication: both are the same failure here.
      if (!(chunk instanceof Uint8Array) || chunk.length < CHUNK_OVERHEAD) throw failed();
      let result: { message: Uint8Array; tag: number } | false;
      try {
        result = sodium.crypto_secretstream_xchacha20poly1305_pull(state, chunk, null);
      } catch {
        throw failed();
      }
      if (result === false) throw failed();
      if (result.tag === sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL) ended = true;
      return result.message;
    },
    finish(): void {
      if (!ended) throw new CryptoError("TRUNCATED", CRYPTO_MESSAGES.fileTruncated);
    },
  };
}
