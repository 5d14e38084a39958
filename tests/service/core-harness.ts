// A client core against the stand-in, as the desktop adapter would build it: a persistent store and
// an in-memory session store (both cloning, as real stores do), an in-memory record cache and the
// cookie-keeping test fetch. Accounts use the client's minimum key-derivation strength.
import { createCore, type Core, type CoreOptions, type CoreStatus, type KeyValueStore } from "../../web/core";
import { createMemoryRecordStore, type MemoryRecordStore } from "../support/memory-record-store";
import { createTestFetch, type TestFetch } from "./node-fetch";
import { addAccount, type AccountFixture, type AccountOptions } from "./standin/fixture";
import type { StandIn } from "./standin/server";

export interface MemoryStore extends KeyValueStore {
  readonly data: Map<string, unknown>;
  /** How many get calls were made. */
  readonly reads: number;
}

export function memoryStore(initial: Record<string, unknown> = {}): MemoryStore {
  const data = new Map<string, unknown>(Object.entries(initial));
  let reads = 0;
  return {
    data,
    get reads() {
      return reads;
    },
    async get(keys) {
      reads += 1;
      const found: Record<string, unknown> = {};
      for (const key of keys) if (data.has(key)) found[key] = structuredClone(data.get(key));
      return found;
    },
    async set(values) {
      for (const [key, value] of Object.entries(values)) data.set(key, structuredClone(value));
    },
    async remove(keys) {
      for (const key of typeof keys === "string" ? [keys] : keys) data.delete(key);
    },
  };
}

export interface CoreRig {
  core: Core;
  /** While `offline` is true every request fails as the shell's fetch does without a network. */
  network: { offline: boolean };
  local: MemoryStore;
  session: MemoryStore;
  cache: MemoryRecordStore;
  fetch: TestFetch;
  options: CoreOptions;
}

export function coreRig(overrides: Partial<CoreOptions> & { local?: MemoryStore; cache?: MemoryRecordStore } = {}): CoreRig {
  const local = overrides.local ?? memoryStore();
  const session = memoryStore();
  const cache = overrides.cache ?? createMemoryRecordStore();
  const fetch = createTestFetch();
  const network = { offline: false };
  const options: CoreOptions = {
    local,
    session,
    cacheStore: cache,
    fetch: (url, request) => (network.offline ? Promise.reject(new TypeError("fetch failed")) : fetch(url, request)),
    deviceName: "Corvanith desktop on Linux",
    platform: "desktop",
    keystore: { get: async () => null, set: async () => undefined, remove: async () => undefined },
    nativeHost: async () => 2,
    documents: () => new Map(),
    ...overrides,
  };
  return { core: createCore(options), network, local, session, cache, fetch, options };
}

/** An account whose key derivation the client accepts (the client's minimum strength). */
export function coreAccount(service: StandIn, wanted: AccountOptions): Promise<AccountFixture> {
  return addAccount(service, { opslimit: 2, memlimit: 19_922_944, ...wanted });
}

export async function answerOf<T = unknown>(core: Core, message: Record<string, unknown>): Promise<T> {
  const answer = await core.handle(message);
  if (!answer.ok) throw Object.assign(new Error(`${answer.error.status} ${answer.error.code}`), answer.error);
  return answer.value as T;
}

/** Password and one-time code, through the core's messages. */
export async function signInByCode(core: Core, service: StandIn, account: AccountFixture): Promise<CoreStatus> {
  await answerOf(core, { type: "signIn", server: service.origin, email: account.email, password: account.password });
  return answerOf<CoreStatus>(core, { type: "signInCode", code: account.code() });
}
