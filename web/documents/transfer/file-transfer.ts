// Encrypted files on the service: upload in chunks of the file stream, download and decrypt, delete.
// Chunks move strictly one after another; an upload holds one plain and one sealed chunk at a time
// and a download one plain copy of the file plus the chunk in flight.
import {
  CHUNK_OVERHEAD,
  CHUNK_SIZE,
  chunkCount,
  encryptedFileSize,
  fileDecryptor,
  fileEncryptor,
  fromBase64Url,
  newFileKey,
  toBase64Url,
  unwrapWithKey,
} from "../../crypto";
import { ApiError, type HttpClient } from "../../service";
import type { FolderRef } from "../folder-ref";
import { readRange, sourceSize, type UploadSource } from "./upload-source";

export interface UploadedFile {
  fileId: string;
  /** The plain size in bytes. */
  size: number;
}

const filePath = (fileId: string): string => `/api/files/${encodeURIComponent(fileId)}`;

export async function uploadFile(http: HttpClient, folder: Pick<FolderRef, "id" | "key" | "keyVersion">, source: UploadSource): Promise<UploadedFile> {
  const fileId = globalThis.crypto.randomUUID();
  const { fileKey, wrappedFileKey } = await newFileKey(folder.key);
  const encryptor = await fileEncryptor(fileKey);
  fileKey.fill(0);
  const size = sourceSize(source);
  const count = chunkCount(size);
  await http.post(`/api/folders/${encodeURIComponent(folder.id)}/files`, {
    id: fileId,
    wrappedFileKey,
    header: await toBase64Url(encryptor.header),
    keyVersion: folder.keyVersion,
    size: encryptedFileSize(size),
    chunkCount: count,
  });
  try {
    for (let index = 0; index < count; index++) {
      const start = index * CHUNK_SIZE;
      const end = Math.min(size, start + CHUNK_SIZE);
      const plain = await readRange(source, start, end);
      // A picked file that changed on disk since it was chosen no longer matches its declared size.
      if (plain.length !== end - start) throw new ApiError(409, "file_changed");
      const sealed = encryptor.push(plain, index === count - 1);
      if (!(source instanceof Uint8Array)) plain.fill(0);
      await http.putBytes(`${filePath(fileId)}/chunks/${index}`, sealed);
    }
    await http.post(`${filePath(fileId)}/commit`, {});
  } catch (error) {
    await http.del(filePath(fileId)).catch(() => undefined);
    throw error;
  }
  return { fileId, size };
}

interface FileRecordAnswer {
  wrappedFileKey: unknown;
  header: unknown;
  chunkCount: unknown;
  size?: unknown;
}

// The plain size the record declares, when it is consistent with its chunk count.
function declaredPlainSize(record: FileRecordAnswer, count: number): number | undefined {
  const size = record.size;
  if (typeof size !== "number" || !Number.isSafeInteger(size)) return undefined;
  const plain = size - CHUNK_OVERHEAD * count;
  return plain >= 0 && chunkCount(plain) === count ? plain : undefined;
}

/** Grows only when the declared size was missing or wrong, so normally nothing is copied. */
class PlainBuffer {
  private bytes: Uint8Array;
  private filled = 0;

  constructor(capacity: number) {
    this.bytes = new Uint8Array(capacity);
  }

  append(chunk: Uint8Array): void {
    if (this.filled + chunk.length > this.bytes.length) {
      const grown = new Uint8Array(Math.max(this.filled + chunk.length, this.bytes.length * 2));
      grown.set(this.bytes.subarray(0, this.filled));
      this.bytes.fill(0);
      this.bytes = grown;
    }
    this.bytes.set(chunk, this.filled);
    this.filled += chunk.length;
  }

  result(): Uint8Array {
    return this.filled === this.bytes.length ? this.bytes : this.bytes.subarray(0, this.filled);
  }

  wipe(): void {
    this.bytes.fill(0);
  }
}

export async function downloadFile(http: HttpClient, folder: Pick<FolderRef, "key">, fileId: string): Promise<Uint8Array> {
  const record = (await http.get(filePath(fileId))) as FileRecordAnswer | null;
  if (typeof record !== "object" || record === null || record instanceof Uint8Array) throw new ApiError(502, "bad_answer");
  const count = record.chunkCount;
  if (typeof count !== "number" || !Number.isSafeInteger(count) || count < 0) throw new ApiError(502, "bad_answer");
  const fileKey = await unwrapWithKey(record.wrappedFileKey, folder.key);
  let decryptor;
  try {
    const header = typeof record.header === "string" ? await fromBase64Url(record.header) : new Uint8Array();
    decryptor = await fileDecryptor(header, fileKey);
  } finally {
    fileKey.fill(0);
  }
  const plain = new PlainBuffer(declaredPlainSize(record, count) ?? Math.min(count, 1) * CHUNK_SIZE);
  try {
    for (let index = 0; index < count; index++) {
      const sealed = await http.get(`${filePath(fileId)}/chunks/${index}`);
      const chunk = decryptor.pull(sealed as Uint8Array);
      plain.append(chunk);
      chunk.fill(0);
    }
    decryptor.finish();
  } catch (error) {
    plain.wipe();
    throw error;
  }
  return plain.result();
}

export async function deleteFile(http: HttpClient, fileId: string): Promise<void> {
  await http.del(filePath(fileId));
}
