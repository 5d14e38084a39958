// The stand-in's file routes are strict, so client faults surface: what a commit checks, the chunk
// size limit, who may upload and read, and the canary scan over file bytes.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { CHUNK_SIZE, encryptedFileSize, newFileKey, toBase64Url } from "../../../web/crypto";
import type { HttpClient } from "../../../web/service";
import { useStandIn } from "../harness";
import { fileStore } from "../standin/file-store";
import { shareFolderWith, signedIn } from "../vault-scenario";
import { documentsUser, refusal } from "./scenario";

const scenario = useStandIn();

// Declares a file of `plainSize` bytes in the folder, as a client would.
async function declare(http: HttpClient, folderId: string, folderKey: Uint8Array, plainSize: number, chunkCount?: number): Promise<string> {
  const id = randomUUID();
  const count = chunkCount ?? Math.max(1, Math.ceil(plainSize / CHUNK_SIZE));
  await http.post(`/api/folders/${folderId}/files`, {
    id,
    wrappedFileKey: (await newFileKey(folderKey)).wrappedFileKey,
    header: await toBase64Url(new Uint8Array(24)),
    keyVersion: 1,
    size: chunkCount === undefined ? encryptedFileSize(plainSize) : plainSize + 17 * count,
    chunkCount: count,
  });
  return id;
}

const chunk = (length: number): Uint8Array => new Uint8Array(length).fill(7);

describe("stand-in file routes", () => {
  it.each([
    { what: "a missing chunk", puts: [0], code: "bad_chunks" },
    { what: "chunks out of order", puts: [1, 0], code: "bad_chunks" },
    { what: "a chunk put twice", puts: [0, 0, 1], code: "bad_chunks" },
  ])("a commit after $what is refused and the file stays invisible", async ({ puts }) => {
    const { user, files } = await documentsUser(scenario.service, "kim@example.org");
    const id = await declare(user.http, files.id, files.key, CHUNK_SIZE + 1);
    for (const n of puts) await user.http.putBytes(`/api/files/${id}/chunks/${n}`, chunk(n === 0 ? CHUNK_SIZE + 17 : 18));
    expect(await refusal(user.http.post(`/api/files/${id}/commit`, {}))).toEqual({ status: 409, code: "bad_chunks" });
    expect(await refusal(user.http.get(`/api/files/${id}`))).toEqual({ status: 404, code: "not_found" });
  });

  it("checks each chunk's size at commit and takes nothing above the chunk size", async () => {
    const { user, files } = await documentsUser(scenario.service, "kim@example.org");
    const short = await declare(user.http, files.id, files.key, CHUNK_SIZE + 1);
    await user.http.putBytes(`/api/files/${short}/chunks/0`, chunk(CHUNK_SIZE));
    await user.http.putBytes(`/api/files/${short}/chunks/1`, chunk(18 + 17));
    expect(await refusal(user.http.post(`/api/files/${short}/commit`, {}))).toEqual({ status: 409, code: "bad_chunks" });
    const big = await declare(user.http, files.id, files.key, 10);
    expect(await refusal(user.http.putBytes(`/api/files/${big}/chunks/0`, chunk(CHUNK_SIZE + 18)))).toEqual({ status: 413, code: "too_large" });
    expect(await refusal(user.http.putBytes(`/api/files/${big}/chunks/1`, chunk(27)))).toEqual({ status: 404, code: "not_found" });
    await user.http.putBytes(`/api/files/${big}/chunks/0`, chunk(27));
    await user.http.post(`/api/files/${big}/commit`, {});
    expect(await refusal(user.http.putBytes(`/api/files/${big}/chunks/0`, chunk(27)))).toEqual({ status: 409, code: "file_committed" });
    expect(await user.http.get(`/api/files/${big}`)).toMatchObject({ id: big, chunkCount: 1, size: 27 });
  });

  it("refuses a declared size that does not fit the chunk count, and an outdated folder key", async () => {
    const { user, files } = await documentsUser(scenario.service, "kim@example.org");
    expect(await refusal(declare(user.http, files.id, files.key, 5, 2))).toEqual({ status: 400, code: "bad_request" });
    expect(await refusal(declare(user.http, files.id, files.key, 2 * CHUNK_SIZE, 1))).toEqual({ status: 400, code: "bad_request" });
    const stale = user.http.post(`/api/folders/${files.id}/files`, {
      id: randomUUID(),
      wrappedFileKey: (await newFileKey(files.key)).wrappedFileKey,
      header: await toBase64Url(new Uint8Array(24)),
      keyVersion: 2,
      size: 17,
      chunkCount: 1,
    });
    expect(await refusal(stale)).toEqual({ status: 409, code: "stale_key" });
  });

  it("lets a read-only share read files but not upload or delete them; strangers see nothing", async () => {
    const { service } = scenario;
    const { user, files } = await documentsUser(service, "kim@example.org");
    const reader = await signedIn(service, "ana@example.org");
    const stranger = await signedIn(service, "joe@example.org");
    await shareFolderWith(service, files, reader, "read");
    const id = await declare(user.http, files.id, files.key, 10);
    expect(await refusal(reader.http.get(`/api/files/${id}`))).toEqual({ status: 404, code: "not_found" });
    await user.http.putBytes(`/api/files/${id}/chunks/0`, chunk(27));
    await user.http.post(`/api/files/${id}/commit`, {});
    expect(await reader.http.get(`/api/files/${id}/chunks/0`)).toEqual(chunk(27));
    expect(await refusal(declare(reader.http, files.id, files.key, 1))).toEqual({ status: 403, code: "read_only" });
    expect(await refusal(reader.http.del(`/api/files/${id}`))).toEqual({ status: 403, code: "read_only" });
    expect(await refusal(stranger.http.get(`/api/files/${id}`))).toEqual({ status: 404, code: "not_found" });
    await user.http.del(`/api/files/${id}`);
    expect(fileStore(service.state).allIds()).toEqual([]);
  });

  it("the canary scan finds file bytes that reached the service unencrypted", async () => {
    const { service } = scenario;
    const { user, files } = await documentsUser(service, "kim@example.org");
    const secret = new TextEncoder().encode("the tax return of 2024, plain");
    service.canaries.add("file text", secret);
    const id = await declare(user.http, files.id, files.key, secret.length);
    const sealedLike = new Uint8Array(secret.length + 17);
    sealedLike.set(secret, 9);
    await user.http.putBytes(`/api/files/${id}/chunks/0`, sealedLike);
    expect(service.scanCanaries()).toEqual([{ label: "file text", request: expect.stringContaining("/chunks/0"), where: "body" }]);
    service.log.clear();
  });
});
