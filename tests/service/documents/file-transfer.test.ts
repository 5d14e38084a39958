// Encrypted file transfer against the stand-in with real libsodium: chunk boundaries, clean-up after
// a failed chunk or commit, refused downloads, direct item writes and the upload's range reads.
import { randomBytes, randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { CHUNK_SIZE, CryptoError } from "../../../web/crypto";
import { attachFile, downloadFile, uploadFile, writeItem, type PickedFile } from "../../../web/documents";
import { ApiError, type HttpClient } from "../../../web/service";
import { useStandIn } from "../harness";
import { fileStore } from "../standin/file-store";
import { documentsUser, failure, refOf, type DocumentsUser } from "./scenario";

const scenario = useStandIn();

const CHUNKS_ROUTE = "PUT /api/files/:id/chunks/:n";
const DECLARE_ROUTE = "POST /api/folders/:id/files";
const COMMIT_ROUTE = "POST /api/files/:id/commit";
const DELETE_ROUTE = "DELETE /api/files/:id";

// Compared as buffers: a deep equality over millions of elements takes far too long.
const sameBytes = (a: Uint8Array, b: Uint8Array): boolean => Buffer.from(a).equals(Buffer.from(b));

const codeOf = (error: unknown): string => (error instanceof ApiError || error instanceof CryptoError ? error.code : String(error));

// An HTTP client that runs `after(n)` once the n-th chunk PUT (from 1) has been answered.
function afterChunks(http: HttpClient, after: (count: number) => void): HttpClient {
  let count = 0;
  return {
    ...http,
    putBytes: async (path, bytes) => {
      const answer = await http.putBytes(path, bytes);
      after(++count);
      return answer;
    },
  };
}

async function kim(): Promise<DocumentsUser> {
  return documentsUser(scenario.service, "kim@example.org");
}

describe("file upload and download", () => {
  it.each([
    { size: 0, chunks: [17], declared: 17 },
    { size: CHUNK_SIZE, chunks: [CHUNK_SIZE + 17], declared: 4_194_321 },
    { size: CHUNK_SIZE + 1, chunks: [CHUNK_SIZE + 17, 18], declared: 4_194_339 },
  ])("a file of $size bytes goes up as $chunks.length chunk(s) declared as $declared bytes and comes back whole", async ({ size, chunks, declared }) => {
    const { user, client, files } = await kim();
    const plain = new Uint8Array(randomBytes(size));
    const folder = refOf(client, files.id);
    const { fileId, size: plainSize } = await uploadFile(user.http, folder, plain);
    expect(plainSize).toBe(size);
    const declaredBody = JSON.parse(Buffer.from(scenario.service.log.byRoute(DECLARE_ROUTE)[0]!.body).toString());
    expect(declaredBody).toMatchObject({ id: fileId, size: declared, chunkCount: chunks.length, keyVersion: 1 });
    expect(scenario.service.log.byRoute(CHUNKS_ROUTE).map((r) => r.body.length)).toEqual(chunks);
    expect(sameBytes(await downloadFile(user.http, folder, fileId), plain)).toBe(true);
  });

  it("reads a picked file one chunk range at a time, each only after the previous chunk was stored", async () => {
    const { user, client, files } = await kim();
    const plain = new Uint8Array(randomBytes(2 * CHUNK_SIZE + 5));
    const events: string[] = [];
    let bytesRead = 0;
    const blob = new Blob([plain]);
    const picked: PickedFile = {
      name: "big.bin",
      type: "",
      size: plain.length,
      slice(start, end) {
        events.push(`read ${start}-${end}`);
        expect(end - start).toBeLessThanOrEqual(CHUNK_SIZE);
        bytesRead += end - start;
        return blob.slice(start, end);
      },
    };
    const http = afterChunks(user.http, (n) => events.push(`stored ${n - 1}`));
    const { fileId } = await uploadFile(http, refOf(client, files.id), picked);
    expect(events).toEqual([
      `read 0-${CHUNK_SIZE}`,
      "stored 0",
      `read ${CHUNK_SIZE}-${2 * CHUNK_SIZE}`,
      "stored 1",
      `read ${2 * CHUNK_SIZE}-${2 * CHUNK_SIZE + 5}`,
      "stored 2",
    ]);
    expect(bytesRead).toBe(plain.length);
    expect(sameBytes(await downloadFile(user.http, refOf(client, files.id), fileId), plain)).toBe(true);
  });

  it.each([
    { what: "the third chunk", route: CHUNKS_ROUTE, afterChunk: 2, deleteFails: false },
    { what: "the third chunk, and the clean-up delete too", route: CHUNKS_ROUTE, afterChunk: 2, deleteFails: true },
    { what: "the commit", route: COMMIT_ROUTE, afterChunk: 3, deleteFails: false },
  ])("a failure of $what reports that first failure and removes the half-made file", async ({ route, afterChunk, deleteFails }) => {
    const { service } = scenario;
    const { user, client, files } = await kim();
    if (deleteFails) service.faults.set(DELETE_ROUTE, { kind: "status", status: 503, json: { error: "busy" } });
    const http = afterChunks(user.http, (n) => {
      if (n === afterChunk) service.faults.set(route, { kind: "status", status: 507, json: { error: "disk_full" } }, 1);
    });
    const error = await failure(uploadFile(http, refOf(client, files.id), new Uint8Array(2 * CHUNK_SIZE + 1)));
    expect(error).toMatchObject({ status: 507, code: "disk_full" });
    expect(service.log.count(DELETE_ROUTE)).toBe(1);
    expect(fileStore(service.state).allIds()).toHaveLength(deleteFails ? 1 : 0);
  });

  it("a refused file record fails the upload with nothing to delete", async () => {
    const { service } = scenario;
    const { user, client, files } = await kim();
    service.faults.set(DECLARE_ROUTE, { kind: "status", status: 403, json: { error: "read_only" } }, 1);
    expect(codeOf(await failure(uploadFile(user.http, refOf(client, files.id), new Uint8Array(3))))).toBe("read_only");
    expect(service.log.count(CHUNKS_ROUTE)).toBe(0);
    expect(service.log.count(DELETE_ROUTE)).toBe(0);
  });

  const plain2 = (): Uint8Array => new Uint8Array(randomBytes(CHUNK_SIZE + 100));
  it.each([
    {
      what: "a chunk changed by one bit",
      damage: (chunks: Uint8Array[]) => ({ chunks: [chunks[0]!.map((b, i) => (i === 40 ? b ^ 1 : b)), chunks[1]!] }),
      code: "DECRYPT_FAILED",
      message: "File chunk failed authentication",
    },
    {
      what: "the chunks swapped",
      damage: (chunks: Uint8Array[]) => ({ chunks: [chunks[1]!, chunks[0]!] }),
      code: "DECRYPT_FAILED",
      message: "File chunk failed authentication",
    },
    {
      what: "the final chunk cut off",
      damage: (chunks: Uint8Array[]) => ({ chunks: [chunks[0]!], chunkCount: 1 }),
      code: "TRUNCATED",
      message: "File is incomplete: the final chunk is missing",
    },
    { what: "a chunk count of 0", damage: () => ({ chunks: [], chunkCount: 0 }), code: "TRUNCATED", message: "File is incomplete: the final chunk is missing" },
    {
      what: "data after the final chunk",
      damage: (chunks: Uint8Array[]) => ({ chunks: [...chunks, chunks[1]!], chunkCount: 3 }),
      code: "DECRYPT_FAILED",
      message: "Data found after the final chunk",
    },
  ])("a download of a file with $what is refused", async ({ damage, code, message }) => {
    const { user, client, files } = await kim();
    const folder = refOf(client, files.id);
    const { fileId } = await uploadFile(user.http, folder, plain2());
    const store = fileStore(scenario.service.state);
    store.tamper(fileId, damage(store.file(fileId)!.chunks as Uint8Array[]));
    const error = await failure(downloadFile(user.http, folder, fileId));
    expect(error).toBeInstanceOf(CryptoError);
    expect(error).toMatchObject({ code, message });
  });

  it("a download under another folder's key is refused before any chunk is fetched", async () => {
    const { user, client, files, list } = await kim();
    const { fileId } = await uploadFile(user.http, refOf(client, files.id), new Uint8Array(10));
    const error = await failure(downloadFile(user.http, refOf(client, list.id), fileId));
    expect(codeOf(error)).toBe("UNWRAP_FAILED");
    expect(scenario.service.log.count("GET /api/files/:id/chunks/:n")).toBe(0);
  });
});

describe("direct item writes", () => {
  it("refuses a value written by a newer client without sending anything", async () => {
    const { user, client, files } = await kim();
    const before = scenario.service.log.entries.length;
    const error = await failure(writeItem(user.http, refOf(client, files.id), randomUUID(), 3, { v: 3, type: "document", title: "Later" }));
    expect(error).toMatchObject({ status: 409, code: "newer_item" });
    expect(scenario.service.log.entries.length).toBe(before);
  });

  it("writes with the base version, answers the service's version and stamps updatedAt on a versioned value", async () => {
    const { user, client, files } = await kim();
    const folder = refOf(client, files.id);
    const first = await writeItem(user.http, folder, undefined, 0, { v: 2, type: "note", title: " Plan " }, () => new Date(Date.UTC(2024, 2, 5)));
    expect(first).toMatchObject({ version: 1, value: { title: "Plan", updatedAt: "2024-03-05T00:00:00.000Z" } });
    const second = await writeItem(user.http, folder, first.id, first.version, { ...first.value, title: "Plan B" });
    expect(second.version).toBe(2);
    const stale = await failure(writeItem(user.http, folder, first.id, first.version, first.value));
    expect(stale).toMatchObject({ status: 409, code: "version_conflict" });
    const legacy = await writeItem(user.http, folder, undefined, 0, { type: "note", title: "Old format" });
    expect(legacy.value).not.toHaveProperty("updatedAt");
  });

  it("attachFile removes its uploaded file again when the item write is refused", async () => {
    const { user, client, files } = await kim();
    const folder = refOf(client, files.id);
    const item = await writeItem(user.http, folder, undefined, 0, { v: 2, type: "document", title: "a.txt" });
    const error = await failure(attachFile(user.http, folder, { ...item, version: 7 }, "a.txt", "", new Uint8Array(5)));
    expect(error).toMatchObject({ code: "version_conflict" });
    expect(fileStore(scenario.service.state).allIds()).toEqual([]);
    const attached = await attachFile(user.http, folder, item, "a.txt", "", new Uint8Array(5));
    expect(attached.value.attachments).toEqual([{ fileId: expect.any(String), name: "a.txt", type: "application/octet-stream", size: 5 }]);
  });
});
