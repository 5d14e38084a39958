// Encrypted files with the bearer token: declare a file in a folder, put its chunks, commit, read
// the record and the chunks back, delete. Writers of the folder upload and delete; readers read.
import { b64u, emptyBody, parseBody, uuid, versioned, wholeNumber, type Check } from "../body";
import { fail } from "../errors";
import { FILE_CHUNK_OVERHEAD, MAX_STORED_CHUNK, fileStore, sizeFitsChunks } from "../file-store";
import { done, ok, type Caller, type RouteModule } from "../route";
import { vaultData } from "../vault-data";

const HEADER_BYTES = 24;

// The header as sent: unpadded base64url of exactly 24 bytes, kept as text.
const headerText: Check<string> = (value, name) => {
  b64u(HEADER_BYTES)(value, name);
  return value as string;
};

// A chunk number in the path: decimal digits without a sign or leading zeros.
function chunkIndex(text: string | undefined, chunkCount: number): number {
  if (text === undefined || !/^(0|[1-9][0-9]{0,8})$/.test(text)) fail(400, "bad_request", { why: "not a chunk number" });
  const index = Number(text);
  if (index >= chunkCount) fail(404, "not_found", { why: "no such chunk" });
  return index;
}

export const fileRoutes: RouteModule = (state) => {
  const data = vaultData(state);
  const files = fileStore(state);
  const userOf = (caller: Caller): string => caller.account!.id;

  // The file if the caller may see its folder; a file still being uploaded only for writers.
  const visibleFile = (id: string | undefined, caller: Caller, write: boolean) => {
    const file = id === undefined ? undefined : files.file(id);
    const userId = userOf(caller);
    if (!file || !data.canSeeFolder(file.folderId, userId)) fail(404, "not_found");
    if (!file.committed && !data.canWriteFolder(file.folderId, userId)) fail(404, "not_found");
    if (write && !data.canWriteFolder(file.folderId, userId)) fail(403, "read_only");
    return file;
  };

  return [
    {
      method: "POST",
      pattern: "/api/folders/:id/files",
      auth: "bearer",
      body: "json",
      handle: ({ json, params, caller }) => {
        const body = parseBody(json, {
          id: uuid,
          wrappedFileKey: versioned(2),
          header: headerText,
          keyVersion: wholeNumber(1),
          size: wholeNumber(FILE_CHUNK_OVERHEAD),
          chunkCount: wholeNumber(1),
        });
        if (!sizeFitsChunks(body.size, body.chunkCount)) fail(400, "bad_request", { field: "size", why: "does not fit the chunk count" });
        const userId = userOf(caller);
        const folder = data.folders.get(params.id!);
        if (!folder || !data.canSeeFolder(folder.id, userId)) fail(404, "not_found");
        if (!data.canWriteFolder(folder.id, userId)) fail(403, "read_only");
        if (body.keyVersion !== folder.keyVersion) fail(409, "stale_key", { keyVersion: folder.keyVersion });
        if (files.has(body.id) || data.files.has(body.id)) fail(409, "file_exists");
        files.declare({ ...body, folderId: folder.id });
        return done();
      },
    },
    {
      method: "PUT",
      pattern: "/api/files/:id/chunks/:n",
      auth: "bearer",
      body: "bytes",
      maxBody: MAX_STORED_CHUNK,
      handle: ({ params, bytes, caller }) => {
        const file = visibleFile(params.id, caller, true);
        if (file.committed) fail(409, "file_committed");
        const index = chunkIndex(params.n, file.chunkCount);
        files.putChunk(file.id, index, bytes);
        return done();
      },
    },
    {
      method: "POST",
      pattern: "/api/files/:id/commit",
      auth: "bearer",
      body: "json",
      handle: ({ json, params, caller }) => {
        emptyBody(json);
        const file = visibleFile(params.id, caller, true);
        if (file.committed) fail(409, "file_committed");
        files.commit(file.id);
        return done();
      },
    },
    {
      method: "GET",
      pattern: "/api/files/:id",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const file = visibleFile(params.id, caller, false);
        if (!file.committed) fail(404, "not_found");
        const { id, folderId, wrappedFileKey, header, keyVersion, size, chunkCount } = file;
        return ok({ id, folderId, wrappedFileKey, header, keyVersion, size, chunkCount });
      },
    },
    {
      method: "GET",
      pattern: "/api/files/:id/chunks/:n",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const file = visibleFile(params.id, caller, false);
        if (!file.committed) fail(404, "not_found");
        const bytes = file.chunks[chunkIndex(params.n, file.chunkCount)];
        if (!bytes) fail(404, "not_found");
        return { status: 200, bytes, contentType: "application/octet-stream" };
      },
    },
    {
      method: "DELETE",
      pattern: "/api/files/:id",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const file = visibleFile(params.id, caller, true);
        files.delete(file.id);
        return done();
      },
    },
  ];
};
