// The account state derived from the stores, the server check, the global lock time and the local
// sign-out, without a service.
import { describe, expect, it } from "vitest";
import { DEFAULT_SERVER } from "../identity";
import { createMemoryRecordStore } from "../../tests/support/memory-record-store";
import { checkServerUrl, createCore, type CoreOptions, type KeyValueStore } from "./index";

function countingStore(initial: Record<string, unknown> = {}) {
  const data = new Map<string, unknown>(Object.entries(initial));
  let gets = 0;
  const store: KeyValueStore & { data: Map<string, unknown>; gets: () => number } = {
    data,
    gets: () => gets,
    get: async (keys) => {
      gets += 1;
      return Object.fromEntries(keys.filter((k) => data.has(k)).map((k) => [k, structuredClone(data.get(k))]));
    },
    set: async (values) => {
      for (const [k, v] of Object.entries(values)) data.set(k, structuredClone(v));
    },
    remove: async (keys) => {
      for (const k of typeof keys === "string" ? [keys] : keys) data.delete(k);
    },
  };
  return store;
}

const RECORD = { kdf: { alg: "argon2id13", opslimit: 2, memlimit: 19922944, salt: "c2FsdA" }, wrappedVmk: "v1.a.b", wrappedPrivateKey: "v1.c.d", publicKey: "pk" };

function rig(local: Record<string, unknown> = {}, session: Record<string, unknown> = {}, more: Partial<CoreOptions> = {}) {
  const stores = { local: countingStore(local), session: countingStore(session) };
  let requests = 0;
  const core = createCore({
    ...stores,
    cacheStore: createMemoryRecordStore(),
    fetch: async () => {
      requests += 1;
      throw new TypeError("offline");
    },
    ...more,
  });
  return { core, ...stores, requests: () => requests };
}

describe("status", () => {
  it("answers signed out with the defaults on first start", async () => {
    const { core } = rig({}, {}, { documents: () => new Map() });
    expect(await core.status()).toEqual({
      state: "signed_out",
      server: DEFAULT_SERVER,
      email: null,
      reason: null,
      lockMinutes: 15,
      canDocuments: true,
      canManageBrowserPasswords: false,
      browserPasswordsOff: false,
    });
  });

  it("answers code while a sign-in waits, even with an account stored", async () => {
    const { core } = rig(
      { account: { userId: "u1", email: "kim@example.org", record: RECORD }, server: "https://a.example" },
      { pending: { server: "https://b.example", email: "lee@example.org", kek: "k", phone: true, phoneRequired: false, request: { id: "r1", number: 42 } } },
    );
    expect(await core.status()).toMatchObject({
      state: "code",
      server: "https://b.example",
      email: "lee@example.org",
      phone: true,
      phoneRequired: false,
      free: false,
      asking: { number: 42 },
    });
  });

  it.each([
    ["locked", {}, { state: "locked", pin: false }],
    ["unlocked", { unlocked: { vmk: "x" } }, { state: "unlocked", pin: false }],
  ])("answers %s from the session's key, reading the local keys in one call", async (_name, session, expected) => {
    const { core, local } = rig(
      {
        account: { userId: "u1", email: "kim@example.org", record: RECORD },
        server: "https://a.example",
        settings: { lockMinutes: 30 },
        deviceUnlock: { userId: "someone else" },
        nativeHost: true,
        phoneUnlock: true,
      },
      session,
      { keystore: { get: async () => null, set: async () => undefined, remove: async () => undefined }, nativeHost: async () => 2 },
    );
    expect(await core.status()).toEqual({
      ...expected,
      server: "https://a.example",
      email: "kim@example.org",
      lockMinutes: 30,
      canDocuments: false,
      canManageBrowserPasswords: false,
      browserPasswordsOff: false,
      online: true,
      pending: 0,
      canPin: true,
      canUnlockExtension: true,
      unlocksExtension: true,
      phoneUnlock: true,
      passwordsOnly: false,
      revealed: false,
      desktop: false,
      canDevice: false,
      device: false,
    });
    expect(local.gets()).toBe(1);
  });

  it("shows the PIN only when it belongs to the stored account and a key store is given", async () => {
    const stored = { account: { userId: "u1", email: "k@example.org", record: RECORD }, deviceUnlock: { userId: "u1" } };
    const keystore = { get: async () => null, set: async () => undefined, remove: async () => undefined };
    expect(await rig(stored, {}, { keystore }).core.status()).toMatchObject({ canPin: true, pin: true });
    expect(await rig(stored).core.status()).toMatchObject({ canPin: false, pin: false, canUnlockExtension: false, unlocksExtension: false });
  });
});

describe("checkServerUrl", () => {
  it.each([
    ["", new URL(DEFAULT_SERVER).origin],
    ["   ", new URL(DEFAULT_SERVER).origin],
    ["https://sync.example.org/some/path?q=1#f", "https://sync.example.org"],
    [" https://sync.example.org:8443/ ", "https://sync.example.org:8443"],
    ["https://sync.example.org:443", "https://sync.example.org"],
    ["http://localhost:8080/api", "http://localhost:8080"],
    ["http://127.0.0.1:9000", "http://127.0.0.1:9000"],
  ])("accepts %j as %s", (input, origin) => {
    expect(checkServerUrl(input)).toBe(origin);
  });

  it.each(["http://sync.example.org", "http://localhost.example.org", "http://[::1]:8080", "sync.example.org", "ftp://sync.example.org", "javascript:alert(1)", "https://"])(
    "refuses %j with 400 bad_server",
    (input) => {
      expect(() => checkServerUrl(input)).toThrow(expect.objectContaining({ status: 400, code: "bad_server" }));
    },
  );
});

describe("setLockMinutes", () => {
  it.each([
    [15, 15],
    ["15", 15],
    [1, 1],
    [480, 480],
  ])("stores %j as %s, keeping the other settings", async (minutes, stored) => {
    const { core, local } = rig({ settings: { other: "kept", lockMinutes: 5 } });
    expect(await core.setLockMinutes({ minutes })).toMatchObject({ lockMinutes: stored });
    expect(local.data.get("settings")).toEqual({ other: "kept", lockMinutes: stored });
  });

  it.each([0, 481, 2.5, "abc", null, undefined, "1e400"])("refuses %j and stores nothing", async (minutes) => {
    const { core, local } = rig({ settings: { lockMinutes: 5 } });
    expect(await core.handle({ type: "setLockMinutes", minutes })).toEqual({ ok: false, error: { status: 400, code: "bad_request" } });
    expect(local.data.get("settings")).toEqual({ lockMinutes: 5 });
  });
});

describe("lock, tick and sign-out without a service", () => {
  it("lock during a pending sign-in keeps the state code", async () => {
    const { core } = rig({}, { pending: { server: "https://a.example", email: "k@example.org" } });
    expect(await core.lock()).toMatchObject({ state: "code" });
  });

  it("tick while locked answers locked and makes no request", async () => {
    const { core, requests } = rig({ account: { userId: "u1", email: "k@example.org", record: RECORD } });
    expect(await core.tick()).toBe("locked");
    expect(requests()).toBe(0);
  });

  it("signOut without stored tokens makes no request, stores no reason and keeps the lasting settings", async () => {
    const { core, local, requests } = rig({
      account: { userId: "u1", email: "k@example.org", record: RECORD },
      device: { deviceId: "d1", wrapped: "x" },
      server: "https://a.example",
      settings: { lockMinutes: 20 },
      nativeHost: true,
      phoneUnlock: true,
      deviceUnlock: { userId: "u1" },
    });
    expect(await core.signOut()).toMatchObject({ state: "signed_out", server: "https://a.example", reason: null });
    expect(requests()).toBe(0);
    expect([...local.data.keys()].sort()).toEqual(["nativeHost", "phoneUnlock", "server", "settings"]);
  });
});
