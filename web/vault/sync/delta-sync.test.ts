import { beforeEach, describe, expect, it } from "vitest";
import { randomKey } from "../../crypto";
import { ApiError, type HttpClient } from "../../service";
import { applySyncDelta, syncOnce } from "./delta-sync";
import { createEncryptedCache, type EncryptedCache } from "../store/encrypted-cache";
import { createMemoryRecordStore, type MemoryRecordStore } from "../../../tests/support/memory-record-store";
import { createPlainCache } from "../../../tests/support/plain-cache";
import type { SyncDelta } from "./sync-records";

// Two vaults; F2 of V1 is also shared directly; F9 reaches the user only by a direct share.
const FIXTURE: Record<string, unknown> = {
  "vault:V1": { id: "V1", kind: "personal", role: "owner" },
  "vault:V2": { id: "V2", kind: "shared", role: "member" },
  "folder:F1": { id: "F1", vaultId: "V1" },
  "folder:F2": { id: "F2", vaultId: "V1" },
  "folder:F3": { id: "F3", vaultId: "V2" },
  "shared:F2": { folderId: "F2", access: "read" },
  "shared:F9": { folderId: "F9", access: "write" },
  "item:I1": { id: "I1", folderId: "F1", version: 1 },
  "item:I2": { id: "I2", folderId: "F2", version: 1 },
  "item:I3": { id: "I3", folderId: "F3", version: 1 },
  "item:I9": { id: "I9", folderId: "F9", version: 1 },
  "file:X1": { id: "X1", folderId: "F1" },
  "file:X2": { id: "X2", folderId: "F2" },
  "file:X9": { id: "X9", folderId: "F9" },
  "outbox:000000000001": { op: "put", itemId: "I1", folderId: "F1", baseVersion: 1, rev: 0 },
  "meta:prefs": { v: 1, units: {} },
  "meta:cursor": "c-1",
};

function delta(part: Partial<SyncDelta>): SyncDelta {
  return { reset: false, vaults: [], folders: [], shared: [], items: [], files: [], cursor: "c-2", ...part };
}

let store: MemoryRecordStore;
let cache: EncryptedCache;

beforeEach(async () => {
  store = createMemoryRecordStore();
  cache = await createEncryptedCache(store, await randomKey());
  for (const [key, value] of Object.entries(FIXTURE)) await cache.put(key, value);
});

const keys = async (): Promise<string[]> => (await cache.list("")).map(([key]) => key);
const without = (...gone: string[]): string[] =>
  Object.keys(FIXTURE)
    .filter((k) => !gone.includes(k) && k !== "meta:cursor")
    .concat("meta:cursor")
    .sort();

describe("applySyncDelta tombstones", () => {
  const cases: { name: string; tombstones: SyncDelta["tombstones"]; gone: string[] }[] = [
    {
      name: "member: the vault, its folders and their items and files, except a folder still shared directly",
      tombstones: [{ kind: "member", id: "V1" }],
      gone: ["vault:V1", "folder:F1", "folder:F2", "item:I1", "file:X1"],
    },
    {
      name: "member of the other vault",
      tombstones: [{ kind: "member", id: "V2" }],
      gone: ["vault:V2", "folder:F3", "item:I3"],
    },
    {
      name: "share of a folder that also lies in an own vault keeps its contents",
      tombstones: [{ kind: "share", id: "F2" }],
      gone: ["shared:F2"],
    },
    {
      name: "share of a folder reached only by that share",
      tombstones: [{ kind: "share", id: "F9" }],
      gone: ["shared:F9", "item:I9", "file:X9"],
    },
    {
      name: "folder deleted while a direct share of it remains",
      tombstones: [{ kind: "folder", id: "F2" }],
      gone: ["folder:F2"],
    },
    {
      name: "folder and then its share: both routes gone",
      tombstones: [
        { kind: "folder", id: "F2" },
        { kind: "share", id: "F2" },
      ],
      gone: ["folder:F2", "shared:F2", "item:I2", "file:X2"],
    },
    {
      name: "item with a waiting change: the outbox entry stays",
      tombstones: [{ kind: "item", id: "I1" }],
      gone: ["item:I1"],
    },
    { name: "file", tombstones: [{ kind: "file", id: "X9" }], gone: ["file:X9"] },
    { name: "unknown kinds and unknown ids are ignored", tombstones: [{ kind: "tag", id: "I1" }, { kind: "item", id: "nope" }], gone: [] },
  ];

  it.each(cases)("$name", async ({ tombstones, gone }) => {
    await applySyncDelta(cache, delta({ tombstones }));
    expect(await keys()).toEqual(without(...gone));
    expect(await cache.get("meta:cursor")).toBe("c-2");
  });

  it("applies tombstones before storing the delivered records", async () => {
    await applySyncDelta(
      cache,
      delta({
        tombstones: [{ kind: "share", id: "F9" }],
        shared: [{ folderId: "F9", access: "read" } as never],
        items: [{ id: "I9b", folderId: "F9", version: 1, ciphertext: "v1.a.b" }],
      }),
    );
    expect(await cache.get("shared:F9")).toEqual({ folderId: "F9", access: "read" });
    expect(await cache.get("item:I9")).toBeUndefined();
    expect(await cache.get("item:I9b")).toMatchObject({ id: "I9b" });
  });
});

describe("applySyncDelta reset", () => {
  it("forgets every synced record and ignores the tombstones; keeps cache key, preferences and outbox", async () => {
    const cacheKey = store.data.get("meta:cacheKey");
    await applySyncDelta(
      cache,
      delta({
        reset: true,
        tombstones: [{ kind: "item", id: "I5" }],
        vaults: [{ id: "V7", kind: "personal", role: "owner" } as never],
        items: [{ id: "I5", folderId: "F7", version: 4, ciphertext: "v1.a.b" }],
        cursor: "c-reset",
      }),
    );
    expect(await keys()).toEqual(["item:I5", "meta:cursor", "meta:prefs", "outbox:000000000001", "vault:V7"]);
    expect(await cache.get("meta:cursor")).toBe("c-reset");
    expect(store.data.get("meta:cacheKey")).toBe(cacheKey);
  });
});

describe("applySyncDelta refuses an answer it cannot hold", () => {
  const bad: [string, unknown][] = [
    ["no lists", { cursor: "c" }],
    ["an item without id", delta({ items: [{ folderId: "F1" } as never] })],
    ["a shared folder without folderId", delta({ shared: [{ id: "F9" } as never] })],
    ["no cursor", { ...delta({}), cursor: undefined }],
    ["tombstones not a list", { ...delta({}), tombstones: {} }],
  ];
  it.each(bad)("%s: fails and changes nothing", async (_name, answer) => {
    const before = new Map(store.data);
    await expect(applySyncDelta(cache, answer)).rejects.toMatchObject({ status: 502, code: "bad_sync_answer" });
    expect(store.data).toEqual(before);
  });
});

describe("applySyncDelta refuses a cursor it could not send back", () => {
  // The cursor goes back in the next request's address: one that cannot be written there would make
  // every later pull fail before it is sent.
  it.each<[string, unknown]>([
    ["a lone high surrogate", "c-\ud800"],
    ["a lone low surrogate", "\udc00c"],
    ["4,097 characters", "c".repeat(4097)],
    ["4,098 UTF-8 bytes in 1,366 characters", "\u20ac".repeat(1366)],
  ])("%s: fails and changes nothing", async (_name, cursor) => {
    const before = new Map(store.data);
    await expect(applySyncDelta(cache, delta({ cursor: cursor as string }))).rejects.toMatchObject({
      status: 502,
      code: "bad_sync_answer",
    });
    expect(store.data).toEqual(before);
  });

  it.each<[string, string]>([
    ["exactly 4 KiB", "c".repeat(4096)],
    ["a surrogate pair", "c-\ud83d\ude00"],
  ])("stores a cursor of %s", async (_name, cursor) => {
    await applySyncDelta(cache, delta({ cursor }));
    expect(await cache.get("meta:cursor")).toBe(cursor);
  });
});

function fakeHttp(answer: (path: string) => unknown): HttpClient & { paths: string[] } {
  const paths: string[] = [];
  const refuse = () => Promise.reject(new Error("only GET is expected"));
  return {
    paths,
    get: async (path) => {
      paths.push(path);
      return answer(path);
    },
    post: refuse,
    put: refuse,
    putBytes: refuse,
    del: refuse,
  };
}

describe("syncOnce", () => {
  it("asks since 0 without a cursor and URL-encodes a stored one", async () => {
    await cache.delete("meta:cursor");
    const http = fakeHttp(() => delta({ cursor: "e1+5/x=&y" }));
    await syncOnce(http, cache);
    await syncOnce(http, cache);
    expect(http.paths).toEqual(["/api/sync?since=0", "/api/sync?since=e1%2B5%2Fx%3D%26y"]);
  });

  it("counts delivered records and tombstones, not what they took with them; prefs only when true", async () => {
    const http = fakeHttp(() =>
      delta({
        tombstones: [{ kind: "member", id: "V1" }],
        items: [{ id: "I7", folderId: "F3", version: 1, ciphertext: "v1.a.b" }],
        vaults: [{ id: "V8" } as never],
        prefs: "yes" as never,
      }),
    );
    expect(await syncOnce(http, cache)).toEqual({ reset: false, prefs: false, changed: 3 });
    const again = fakeHttp(() => delta({ reset: true, prefs: true }));
    expect(await syncOnce(again, cache)).toEqual({ reset: true, prefs: true, changed: 0 });
  });

  it("changes nothing when the request fails", async () => {
    const before = new Map(store.data);
    const http = fakeHttp(() => {
      throw new ApiError(0, "offline");
    });
    await expect(syncOnce(http, cache)).rejects.toMatchObject({ status: 0, code: "offline" });
    expect(store.data).toEqual(before);
  });

  it("deletes the cursor instead of storing the new one when a pass dropped an unreadable record", async () => {
    // I2 damaged on disk: the folder tombstone's look at the items finds it unreadable and drops it.
    store.data.set("item:I2", store.data.get("item:I1"));
    const http = fakeHttp(() => delta({ tombstones: [{ kind: "folder", id: "F1" }], cursor: "c-2" }));
    await syncOnce(http, cache);
    expect(await cache.get("item:I2")).toBeUndefined();
    expect(store.data.has("meta:cursor")).toBe(false);
    // The next pull is a full one, which brings the record back.
    const full = fakeHttp(() => delta({ items: [{ id: "I2", folderId: "F2", version: 1, ciphertext: "v1.a.b" }], cursor: "c-3" }));
    await syncOnce(full, cache);
    expect(full.paths).toEqual(["/api/sync?since=0"]);
    expect(await cache.get("item:I2")).toMatchObject({ id: "I2" });
    expect(await cache.get("meta:cursor")).toBe("c-3");
  });

  it("deletes the cursor when a record was dropped by a reader while the pull was in flight", async () => {
    store.data.set("item:I2", store.data.get("item:I1"));
    const http = fakeHttp(async () => {
      // The vault view reads the cache meanwhile and drops the damaged record.
      await cache.list("item:");
      return delta({ cursor: "c-2" });
    });
    await syncOnce(http, cache);
    expect(store.data.has("meta:cursor")).toBe(false);
  });

  // A stored cursor that cannot be sent, or one the service refuses, is dropped: the pull starts over
  // from the first cursor instead of failing every pass from now on.
  it.each<[string, unknown, (path: string) => unknown, string[]]>([
    ["a stored lone surrogate", "c-\ud800", () => delta({ cursor: "c-new" }), ["/api/sync?since=0"]],
    ["a stored cursor over 4 KiB", "c".repeat(5000), () => delta({ cursor: "c-new" }), ["/api/sync?since=0"]],
    ["a stored cursor that is not text", 42, () => delta({ cursor: "c-new" }), ["/api/sync?since=0"]],
    [
      "a cursor the service refuses",
      "c-1",
      (path) => {
        if (path !== "/api/sync?since=0") throw new ApiError(400, "bad_cursor");
        return delta({ cursor: "c-new" });
      },
      ["/api/sync?since=c-1", "/api/sync?since=0"],
    ],
  ])("%s: pulls from the start and stores the new cursor", async (_name, stored, answer, paths) => {
    await cache.put("meta:cursor", stored);
    const http = fakeHttp(answer);
    await syncOnce(http, cache);
    expect(http.paths).toEqual(paths);
    expect(await cache.get("meta:cursor")).toBe("c-new");
  });

  it("drops a stored cursor that cannot be sent even when the pull from the start fails", async () => {
    await cache.put("meta:cursor", "c-\ud800");
    const http = fakeHttp(() => {
      throw new ApiError(0, "offline");
    });
    await expect(syncOnce(http, cache)).rejects.toMatchObject({ code: "offline" });
    expect(store.data.has("meta:cursor")).toBe(false);
  });

  it.each<[string, string, ApiError]>([
    ["a refusal of the first cursor itself", "0", new ApiError(400, "bad_cursor")],
    ["a failure that is not a refusal", "c-1", new ApiError(500, "http_500")],
  ])("passes on %s once, keeping the cursor", async (_name, stored, failure) => {
    await cache.put("meta:cursor", stored);
    const http = fakeHttp(() => {
      throw failure;
    });
    await expect(syncOnce(http, cache)).rejects.toBe(failure);
    expect(http.paths).toHaveLength(1);
    expect(await cache.get("meta:cursor")).toBe(stored);
  });
});

describe("a very large first sync", () => {
  // Service-sized lists are never spread into an argument list: that overflows the call stack
  // somewhere past 100,000 elements.
  it.each([[200_000]])("applies %d items and as many tombstones in one pass", async (count) => {
    const items = Array.from({ length: count }, (_, i) => ({ id: `N${i}`, folderId: "F1", version: 1, ciphertext: "v1.a.b" }));
    const tombstones = Array.from({ length: count }, (_, i) => ({ kind: "file", id: `gone${i}` }));
    const http = fakeHttp(() => delta({ items, tombstones, cursor: "c-big" }));
    // The cache's encryption is not the subject here: a plain one keeps the test quick.
    const plain = createPlainCache();
    expect(await syncOnce(http, plain)).toMatchObject({ changed: 2 * count });
    expect(await plain.get("meta:cursor")).toBe("c-big");
    expect(await plain.keys("item:")).toHaveLength(count);
  }, 60_000);
});
