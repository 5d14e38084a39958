// The file stream's rules over any form of the secretstream operations: chunk sizes, the FINAL tag,
// refusals, and the state freed (and wiped) once the stream has ended or its owner is gone.
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import type { SecretStream, StreamState } from "./secret-stream";

export const CHUNK_SIZE = 4_194_304;
/** Each encrypted chunk is its plaintext plus one tag byte and a 16-byte authenticator. */
export const CHUNK_OVERHEAD = 17;
export const HEADER_BYTES = 24;
export const FILE_KEY_BYTES = 32;

const TAG_MESSAGE = 0;
const TAG_FINAL = 3;

export interface FileEncryptor {
  readonly header: Uint8Array;
  push(chunk: Uint8Array, last?: boolean): Uint8Array;
}

export interface FileDecryptor {
  pull(chunk: Uint8Array): Uint8Array;
  finish(): void;
}

/** libsodium answers a key of another length with a bare TypeError; callers branch on codes. */
function checkFileKey(fileKey: unknown): void {
  if (!(fileKey instanceof Uint8Array) || fileKey.length !== FILE_KEY_BYTES) {
    throw new CryptoError("BAD_INPUT", CRYPTO_MESSAGES.fileKeyLength);
  }
}

// A stream dropped before its end (a failed upload) still gets its state wiped and freed.
const abandoned =
  typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry<{ stream: SecretStream; state: StreamState }>(({ stream, state }) => stream.release(state))
    : undefined;

function ownState(owner: object, stream: SecretStream, state: StreamState): () => void {
  abandoned?.register(owner, { stream, state }, owner);
  return () => {
    abandoned?.unregister(owner);
    stream.release(state);
  };
}

export function encryptorOver(stream: SecretStream, fileKey: Uint8Array): FileEncryptor {
  checkFileKey(fileKey);
  const { state, header } = stream.initPush(fileKey);
  let finished = false;
  const encryptor: FileEncryptor = {
    header,
    push(chunk: Uint8Array, last = false): Uint8Array {
      if (finished) throw new CryptoError("STREAM_CLOSED", CRYPTO_MESSAGES.streamClosed);
      if (chunk.length > CHUNK_SIZE) throw new CryptoError("CHUNK_TOO_BIG", CRYPTO_MESSAGES.chunkTooBig);
      const sealed = stream.push(state, chunk, last ? TAG_FINAL : TAG_MESSAGE);
      if (last) {
        finished = true;
        release();
      }
      return sealed;
    },
  };
  const release = ownState(encryptor, stream, state);
  return encryptor;
}

export function decryptorOver(stream: SecretStream, header: Uint8Array, fileKey: Uint8Array): FileDecryptor {
  checkFileKey(fileKey);
  if (!(header instanceof Uint8Array) || header.length !== HEADER_BYTES) {
    throw new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileHeaderInvalid);
  }
  const state = stream.initPull(header, fileKey);
  let ended = false;
  const failed = () => new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileChunkFailed);
  const decryptor: FileDecryptor = {
    pull(chunk: Uint8Array): Uint8Array {
      if (ended) throw new CryptoError("DECRYPT_FAILED", CRYPTO_MESSAGES.fileDataAfterFinal);
      // libsodium throws for a chunk under 17 bytes and answers false for one that fails
      // authentication: both are the same failure here.
      if (!(chunk instanceof Uint8Array) || chunk.length < CHUNK_OVERHEAD) throw failed();
      let result: { message: Uint8Array; tag: number } | false;
      try {
        result = stream.pull(state, chunk);
      } catch {
        throw failed();
      }
      if (result === false) throw failed();
      if (result.tag === TAG_FINAL) {
        ended = true;
        release();
      }
      return result.message;
    },
    finish(): void {
      if (!ended) throw new CryptoError("TRUNCATED", CRYPTO_MESSAGES.fileTruncated);
    },
  };
  const release = ownState(decryptor, stream, state);
  return decryptor;
}
