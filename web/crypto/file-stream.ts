// FileStream: a file as a libsodium secret stream (XChaCha20-Poly1305) of CHUNK_SIZE chunks, each
// authenticated, their order bound, the last one tagged FINAL so a cut-off file is caught. Chunks are
// worked on libsodium's heap (see secret-stream-heap.ts).
import {
  CHUNK_OVERHEAD,
  CHUNK_SIZE,
  decryptorOver,
  encryptorOver,
  type FileDecryptor,
  type FileEncryptor,
} from "./file-stream-core";
import { heapSecretStream } from "./secret-stream-heap";
import { sodiumReady } from "./sodium";

export {
  CHUNK_OVERHEAD,
  CHUNK_SIZE,
  FILE_KEY_BYTES,
  HEADER_BYTES,
  type FileDecryptor,
  type FileEncryptor,
} from "./file-stream-core";

/** Chunks a file of `size` bytes takes: an empty file is one empty chunk. */
export function chunkCount(size: number): number {
  return Math.max(1, Math.ceil(size / CHUNK_SIZE));
}

export function encryptedFileSize(size: number): number {
  return size + CHUNK_OVERHEAD * chunkCount(size);
}

export async function fileEncryptor(fileKey: Uint8Array): Promise<FileEncryptor> {
  return encryptorOver(heapSecretStream(await sodiumReady()), fileKey);
}

export async function fileDecryptor(header: Uint8Array, fileKey: Uint8Array): Promise<FileDecryptor> {
  return decryptorOver(heapSecretStream(await sodiumReady()), header, fileKey);
}
