// The core's one entry point: unknown types, and how every kind of thrown value becomes an answer.
import { describe, expect, it } from "vitest";
import { CryptoError } from "../crypto";
import { createMemoryRecordStore } from "../../tests/support/memory-record-store";
import { ApiError } from "../service";
import { createCore, type CoreOptions, type KeyValueStore, type MessageHandler } from "./index";

function mapStore(): KeyValueStore {
  const data = new Map<string, unknown>();
  return {
    get: async (keys) => Object.fromEntries(keys.filter((k) => data.has(k)).map((k) => [k, data.get(k)])),
    set: async (values) => {
      for (const [k, v] of Object.entries(values)) data.set(k, v);
    },
    remove: async (keys) => {
      for (const k of typeof keys === "string" ? [keys] : keys) data.delete(k);
    },
  };
}

function coreWith(extra: Record<string, MessageHandler> = {}, more: Partial<CoreOptions> = {}) {
  const options: CoreOptions = {
    local: mapStore(),
    session: mapStore(),
    cacheStore: createMemoryRecordStore(),
    fetch: async () => {
      throw new Error("no request expected");
    },
    documents: () => new Map(Object.entries(extra)),
    ...more,
  };
  return createCore(options);
}

const throwingGetter = Object.defineProperty({}, "status", {
  get() {
    throw new Error("getter");
  },
});

const THROWN: [string, unknown, { status: number; code: string }][] = [
  ["an ApiError of 423 whatever its code", new ApiError(423, "vault_closed"), { status: 423, code: "locked" }],
  ["any value with status 423", { status: 423, code: "busy" }, { status: 423, code: "locked" }],
  ["an ApiError", new ApiError(404, "not_found"), { status: 404, code: "not_found" }],
  ["a service error of status 0", new ApiError(0, "offline"), { status: 500, code: "offline" }],
  ["a CryptoError", new CryptoError("KEY_MISMATCH", "mismatch"), { status: 500, code: "KEY_MISMATCH" }],
  ["a plain Error", new Error("boom"), { status: 500, code: "error" }],
  ["a DOMException with its numeric code", new DOMException("no", "DataCloneError"), { status: 500, code: "error" }],
  ["a status below 100", { status: 99, code: "low" }, { status: 500, code: "low" }],
  ["a status above 599", { status: 600, code: "high" }, { status: 500, code: "high" }],
  ["a fractional status and an empty code", { status: 404.5, code: "" }, { status: 500, code: "error" }],
  ["a status given as text", { status: "404", code: "texty" }, { status: 500, code: "texty" }],
  ["a text", "plain text", { status: 500, code: "error" }],
  ["null", null, { status: 500, code: "error" }],
  ["undefined", undefined, { status: 500, code: "error" }],
  ["a getter that throws", throwingGetter, { status: 500, code: "error" }],
];

describe("handle", () => {
  it.each(THROWN)("answers %s as its status and code", async (_name, thrown, error) => {
    const core = coreWith({
      fails: async () => {
        throw thrown;
      },
      failsAtOnce: () => {
        throw thrown;
      },
    });
    expect(await core.handle({ type: "fails" })).toEqual({ ok: false, error });
    expect(await core.handle({ type: "failsAtOnce" })).toEqual({ ok: false, error });
  });

  it.each([
    ["an unknown type", { type: "nothing" }],
    ["a message without a type", {}],
    ["a type that is not text", { type: 5 }],
    ["an absent message", undefined],
    ["null", null],
    ["an inherited name", { type: "toString" }],
    ["__proto__", { type: "__proto__" }],
    ["constructor", { type: "constructor" }],
    ["hasOwnProperty", { type: "hasOwnProperty" }],
  ])("answers %s with 400 bad_request", async (_name, message) => {
    expect(await coreWith().handle(message)).toEqual({ ok: false, error: { status: 400, code: "bad_request" } });
  });

  it("answers a handler's value unchanged, null included, and passes the whole message", async () => {
    const seen: unknown[] = [];
    const core = coreWith({
      nothing: async () => null,
      echo: async (message) => {
        seen.push(message);
        return { list: [1, "two"] };
      },
    });
    expect(await core.handle({ type: "nothing" })).toEqual({ ok: true, value: null });
    expect(await core.handle({ type: "echo", extra: "kept" })).toEqual({ ok: true, value: { list: [1, "two"] } });
    expect(seen).toEqual([{ type: "echo", extra: "kept" }]);
  });

  it("makes each type a method of the core taking the argument fields", async () => {
    const seen: unknown[] = [];
    const core = coreWith({
      echo: async (message) => {
        seen.push(message);
        return "done";
      },
    });
    expect(await (core.echo as (args: object) => Promise<unknown>)({ a: 1, type: "ignored" })).toBe("done");
    expect(seen).toEqual([{ a: 1, type: "echo" }]);
    // The lock method and the lock message answer the same while signed out.
    expect({ ok: true, value: await core.lock() }).toEqual(await core.handle({ type: "lock" }));
  });

  it("calls the documents option once, with the context, and makes no request at creation", async () => {
    const contexts: unknown[] = [];
    let fetched = 0;
    const core = createCore({
      local: mapStore(),
      session: mapStore(),
      cacheStore: createMemoryRecordStore(),
      fetch: async () => {
        fetched += 1;
        throw new Error("offline");
      },
      documents: (context) => {
        contexts.push(context);
        return { docApps: async () => ({ plumewick: false }) };
      },
    });
    expect(contexts).toHaveLength(1);
    expect(Object.keys(contexts[0] as object).sort()).toEqual(["ApiError", "audit", "clipboard", "ensureOpen", "now", "onSignOut", "touch", "valueOf"]);
    expect(await core.handle({ type: "docApps" })).toEqual({ ok: true, value: { plumewick: false } });
    expect(fetched).toBe(0);
  });

  it("lets the documents context's ensureOpen fail with 423 while signed out", async () => {
    let ensureOpen: (() => Promise<unknown>) | undefined;
    const core = coreWith({}, {
      documents: (context) => {
        ensureOpen = context.ensureOpen;
        return new Map([["open", () => context.ensureOpen()]]);
      },
    });
    await expect(ensureOpen!()).rejects.toMatchObject({ status: 423, code: "locked" });
    expect(await core.handle({ type: "open" })).toEqual({ ok: false, error: { status: 423, code: "locked" } });
  });
});
