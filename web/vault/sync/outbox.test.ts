import { beforeEach, describe, expect, it } from "vitest";
import { randomKey } from "../../crypto";
import { ApiError, type HttpClient } from "../../service";
import { createEncryptedCache, type EncryptedCache } from "../store/encrypted-cache";
import { createMemoryRecordStore } from "../../../tests/support/memory-record-store";
import { deferred } from "../../../tests/support/deferred";
import { listOutbox, outboxInFlight, pushOutbox, queueChange, type OutboxChange, type PushOptions } from "./outbox";

let cache: EncryptedCache;
let folderKey: Uint8Array;

beforeEach(async () => {
  cache = await createEncryptedCache(createMemoryRecordStore(), await randomKey(), { memo: true });
  folderKey = await randomKey();
});

const put = (itemId: string, title: string, baseVersion = 0, baseTitle?: string): OutboxChange => {
  const change: OutboxChange = { op: "put", itemId, folderId: "F1", value: { title }, baseVersion };
  if (baseTitle !== undefined) change.baseValue = { title: baseTitle };
  return change;
};
const del = (itemId: string): OutboxChange => ({ op: "delete", itemId });

// The outbox as [sequence, op, item, title of the value, base version, title of the base, rev].
async function outbox(): Promise<unknown[][]> {
  return (await listOutbox(cache)).map(([key, e]) =>
    e.op === "put"
      ? [Number(key.slice(-12)), "put", e.itemId, (e.value as { title: string }).title, e.baseVersion, (e.baseValue as { title?: string } | undefined)?.title, e.rev]
      : [Number(key.slice(-12)), "delete", e.itemId, e.rev],
  );
}

describe("outbox merge rules", () => {
  it.each([
    {
      name: "two saves of one item leave one entry: the second value, rev 1, the first save's base",
      changes: [put("A", "one", 3, "zero"), put("A", "two", 4, "other")],
      left: [[1, "put", "A", "two", 3, "zero", 1]],
    },
    { name: "a new item saved and removed before any push leaves nothing", changes: [put("A", "new"), del("A")], left: [] },
    { name: "a stored item saved and then removed leaves one delete", changes: [put("A", "x", 2, "w"), del("A")], left: [[2, "delete", "A", 0]] },
    {
      name: "removing and then saving again replaces the delete with a put",
      changes: [del("A"), put("A", "back", 2, "w")],
      left: [[2, "put", "A", "back", 2, "w", 0]],
    },
    { name: "removing twice leaves one delete", changes: [del("A"), del("A")], left: [[2, "delete", "A", 0]] },
    {
      name: "changes of other items keep their places in the queue",
      changes: [put("A", "a1"), put("B", "b1", 5, "b0"), put("A", "a2"), del("C")],
      left: [
        [1, "put", "A", "a2", 0, undefined, 1],
        [2, "put", "B", "b1", 5, "b0", 0],
        [3, "delete", "C", 0],
      ],
    },
  ])("$name", async ({ changes, left }) => {
    for (const change of changes) await queueChange(cache, change);
    expect(await outbox()).toEqual(left);
  });

  it("gives two changes queued at once their own numbers, and merges two saves of one item queued at once", async () => {
    await Promise.all([queueChange(cache, put("A", "a")), queueChange(cache, put("B", "b")), queueChange(cache, del("C"))]);
    expect(await outbox()).toEqual([
      [1, "put", "A", "a", 0, undefined, 0],
      [2, "put", "B", "b", 0, undefined, 0],
      [3, "delete", "C", 0],
    ]);
    await Promise.all([queueChange(cache, put("D", "d1")), queueChange(cache, put("D", "d2"))]);
    expect((await outbox()).slice(3)).toEqual([[4, "put", "D", "d2", 0, undefined, 1]]);
  });
});

// ---- pushing against a scripted service

interface Call {
  method: string;
  path: string;
  body?: unknown;
}

type Script = (call: Call) => Promise<unknown> | unknown;

function scriptedHttp(script: Script): HttpClient & { calls: Call[] } {
  const calls: Call[] = [];
  const run = async (call: Call) => {
    calls.push(call);
    return script(call);
  };
  return {
    calls,
    get: (path) => run({ method: "GET", path }),
    post: (path, body) => run({ method: "POST", path, body }),
    put: (path, body) => run({ method: "PUT", path, body }),
    putBytes: (path, body) => run({ method: "PUT", path, body }),
    del: (path) => run({ method: "DELETE", path }),
  } as HttpClient & { calls: Call[] };
}

function pushWith(http: HttpClient, extra: Partial<PushOptions> = {}) {
  return pushOutbox({
    http,
    cache,
    getFolder: (id) => (id === "F1" ? { id, key: folderKey, keyVersion: 1 } : undefined),
    refresh: async () => undefined,
    newId: () => "COPY",
    now: () => Date.UTC(2026, 2, 5),
    ...extra,
  });
}

describe("pushing the outbox", () => {
  it("sends puts and deletes in queue order, stores what was written and empties the outbox", async () => {
    await queueChange(cache, put("A", "a"));
    await queueChange(cache, del("B"));
    await cache.put("item:B", { id: "B" });
    const http = scriptedHttp((call) => {
      if (call.method === "DELETE") throw new ApiError(404, "not_found");
      return { version: 1 };
    });
    expect(await pushWith(http)).toEqual({ sent: 2, conflicts: [], failed: [] });
    expect(http.calls.map((c) => `${c.method} ${c.path}`)).toEqual(["PUT /api/items/A", "DELETE /api/items/B"]);
    expect(http.calls[0]!.body).toMatchObject({ folderId: "F1", version: 0, keyVersion: 1 });
    expect(await cache.get("item:A")).toMatchObject({ id: "A", folderId: "F1", version: 1 });
    expect(await cache.get("item:B")).toBeUndefined();
    expect(await outbox()).toEqual([]);
  });

  it.each([
    { answer: {}, why: "no version" },
    { answer: { version: 0 }, why: "version 0" },
    { answer: { version: 2.5 }, why: "a fraction" },
    { answer: { version: "3" }, why: "a text" },
    { answer: null, why: "null" },
    { answer: [3], why: "a list" },
  ])("keeps the change and stops when a write answers $why", async ({ answer }) => {
    await queueChange(cache, put("A", "a"));
    await queueChange(cache, put("B", "b"));
    const http = scriptedHttp(() => answer);
    expect(await pushWith(http)).toEqual({ sent: 0, conflicts: [], failed: [] });
    expect(http.calls).toHaveLength(1);
    expect((await outbox()).map((e) => e[2])).toEqual(["A", "B"]);
    expect(await cache.get("item:A")).toBeUndefined();
  });

  it("re-sends a save merged while its put was being sent, based on what the service answered", async () => {
    await queueChange(cache, put("A", "first", 3, "base"));
    const answer = deferred<unknown>();
    const http = scriptedHttp(() => answer.promise);
    const pushing = pushWith(http);
    await until(() => http.calls.length === 1);
    expect(outboxInFlight(cache)).toBe("outbox:000000000001");
    await queueChange(cache, put("A", "second", 9, "ignored"));
    answer.resolve({ version: 4 });
    expect(await pushing).toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(outboxInFlight(cache)).toBeUndefined();
    expect(await outbox()).toEqual([[1, "put", "A", "second", 4, "first", 1]]);
  });

  it("sends a delete queued behind a new item's put that was being sent, after it", async () => {
    await queueChange(cache, put("A", "new"));
    const answer = deferred<unknown>();
    const http = scriptedHttp((call) => (call.method === "PUT" ? answer.promise : null));
    const pushing = pushWith(http);
    await until(() => http.calls.length === 1);
    await queueChange(cache, del("A"));
    answer.resolve({ version: 1 });
    expect((await pushing).sent).toBe(1);
    expect(await outbox()).toEqual([[2, "delete", "A", 0]]);
    expect(await pushWith(http)).toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(http.calls.map((c) => `${c.method} ${c.path}`)).toEqual(["PUT /api/items/A", "DELETE /api/items/A"]);
  });

  it("does not send an entry that a remove took away after the push listed it", async () => {
    await queueChange(cache, put("A", "a", 1, "x"));
    await queueChange(cache, put("B", "b"));
    const answer = deferred<unknown>();
    const http = scriptedHttp((call) => (call.path.endsWith("/A") ? answer.promise : { version: 1 }));
    const pushing = pushWith(http);
    await until(() => http.calls.length === 1);
    await queueChange(cache, del("B"));
    answer.resolve({ version: 2 });
    expect(await pushing).toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(http.calls.map((c) => c.path)).toEqual(["/api/items/A"]);
    expect(await outbox()).toEqual([]);
  });

  it("drops a change whose folder has no key with not_found, and one that getFolder refuses otherwise", async () => {
    await queueChange(cache, { ...put("A", "a"), folderId: "F-gone" } as OutboxChange);
    await queueChange(cache, put("B", "b"));
    const http = scriptedHttp(() => ({ version: 1 }));
    expect(await pushWith(http)).toEqual({ sent: 1, conflicts: [], failed: [{ itemId: "A", code: "not_found" }] });
    expect(await outbox()).toEqual([]);
  });

  it("answers a non-service failure as the code error and drops that change", async () => {
    await queueChange(cache, put("A", "a"));
    const http = scriptedHttp(() => {
      throw new TypeError("boom");
    });
    expect(await pushWith(http)).toEqual({ sent: 0, conflicts: [], failed: [{ itemId: "A", code: "error" }] });
  });

  it("escapes the item id in the address", async () => {
    await queueChange(cache, put("../folders/x?y", "a"));
    const http = scriptedHttp(() => ({ version: 1 }));
    await pushWith(http);
    expect(http.calls[0]!.path).toBe("/api/items/..%2Ffolders%2Fx%3Fy");
  });
});

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 1000 && !condition(); i++) await new Promise((r) => setTimeout(r, 1));
  expect(condition()).toBe(true);
}
