// The stand-in's encrypted files: a file record is declared, its chunks are put one by one and a
// commit checks that exactly the declared chunks arrived, in order, with the sizes the chunking
// allows. Only a committed file can be read and appears in sync deltas; an upload that never
// commits stays invisible until it is deleted.
import { fail } from "./errors";
import type { ServiceState } from "./state";
import { vaultData } from "./vault-data";

/** The plain chunk size of the file stream; each stored chunk is 17 bytes longer. */
export const FILE_CHUNK_SIZE = 4_194_304;
export const FILE_CHUNK_OVERHEAD = 17;
export const MAX_STORED_CHUNK = FILE_CHUNK_SIZE + FILE_CHUNK_OVERHEAD;

export interface DeclaredFile {
  id: string;
  folderId: string;
  wrappedFileKey: string;
  header: string;
  keyVersion: number;
  size: number;
  chunkCount: number;
}

interface StoredFile extends DeclaredFile {
  chunks: (Uint8Array | undefined)[];
  // Chunk numbers in the order they were put, repeats included, for the commit's order check.
  arrivals: number[];
  committed: boolean;
}

/** Whether a declared stored size fits the chunk count: every chunk but the last is full. */
export function sizeFitsChunks(size: number, chunkCount: number): boolean {
  const plain = size - FILE_CHUNK_OVERHEAD * chunkCount;
  return plain >= 0 && Math.max(1, Math.ceil(plain / FILE_CHUNK_SIZE)) === chunkCount;
}

export class FileStore {
  private readonly files = new Map<string, StoredFile>();

  constructor(private readonly state: ServiceState) {}

  has(fileId: string): boolean {
    return this.files.has(fileId);
  }

  /** The file, committed or not; undefined when unknown or when its folder has gone. */
  file(fileId: string): Readonly<StoredFile> | undefined {
    const file = this.files.get(fileId);
    if (file && !vaultData(this.state).folders.has(file.folderId)) {
      this.files.delete(fileId);
      return undefined;
    }
    return file;
  }

  declare(file: DeclaredFile): void {
    this.files.set(file.id, { ...file, chunks: new Array<Uint8Array | undefined>(file.chunkCount), arrivals: [], committed: false });
  }

  putChunk(fileId: string, index: number, bytes: Uint8Array): void {
    const file = this.files.get(fileId)!;
    file.chunks[index] = bytes;
    file.arrivals.push(index);
  }

  /** Checks what arrived against the declaration; on success the file becomes visible. */
  commit(fileId: string): void {
    const file = this.files.get(fileId)!;
    const inOrder = file.arrivals.length === file.chunkCount && file.arrivals.every((n, i) => n === i);
    if (!inOrder) fail(409, "bad_chunks", { why: "chunks missing, repeated or out of order", received: file.arrivals.length });
    let total = 0;
    for (let i = 0; i < file.chunkCount; i++) {
      const length = file.chunks[i]!.length;
      const last = i === file.chunkCount - 1;
      if (length < FILE_CHUNK_OVERHEAD || (!last && length !== MAX_STORED_CHUNK)) {
        fail(409, "bad_chunks", { why: `chunk ${i} has the wrong size`, chunk: i });
      }
      total += length;
    }
    if (total !== file.size) fail(409, "bad_chunks", { why: "chunks do not add up to the declared size" });
    file.committed = true;
    const { id, folderId, keyVersion, size, chunkCount } = file;
    vaultData(this.state).putFile({ id, folderId, keyVersion, size, chunkCount });
  }

  /** Test method: what a damaged or hostile service would hand out for a committed file. */
  tamper(fileId: string, change: { chunks?: Uint8Array[]; chunkCount?: number; size?: number; header?: string }): void {
    const file = this.files.get(fileId)!;
    if (change.chunks) file.chunks = change.chunks;
    if (change.chunkCount !== undefined) file.chunkCount = change.chunkCount;
    if (change.size !== undefined) file.size = change.size;
    if (change.header !== undefined) file.header = change.header;
  }

  delete(fileId: string): void {
    const file = this.files.get(fileId);
    if (!file) return;
    this.files.delete(fileId);
    if (file.committed) vaultData(this.state).deleteFile(fileId);
  }

  /** Every committed file, for scenario checks: which files the service still holds. */
  committedIds(): string[] {
    return [...this.files.values()].filter((f) => f.committed && this.file(f.id)).map((f) => f.id);
  }

  /** Every file record, committed or not. */
  allIds(): string[] {
    return [...this.files.keys()].filter((id) => this.file(id));
  }
}

const EXTENSION = "files";

/** The stand-in's file store, made on first use. */
export function fileStore(state: ServiceState): FileStore {
  let store = state.extensions.get(EXTENSION) as FileStore | undefined;
  if (!store) {
    store = new FileStore(state);
    state.extensions.set(EXTENSION, store);
  }
  return store;
}
