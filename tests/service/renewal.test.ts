// Bearer tokens and signed renewal, the client against the stand-in.
import { describe, expect, it } from "vitest";
import {
  ApiError,
  authenticatedClient,
  createTokenAuth,
  type TokenAuthOptions,
  createTokenHolders,
  type TokenSet,
} from "../../web/service";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";
import { addAccount, addDevice, type DeviceFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();

const NONCE = "POST /api/token/nonce";
const REFRESH = "POST /api/token/refresh";
const ME = "GET /api/me";

async function signedInDevice(service: StandIn): Promise<DeviceFixture> {
  const account = await addAccount(service, { email: "ivy@example.org", password: "ivy's long master password" });
  return addDevice(service, account);
}

function authOptions(service: StandIn, device: DeviceFixture, stored: TokenSet[] = []): TokenAuthOptions {
  return {
    base: service.origin,
    fetch: createTestFetch(),
    deviceId: device.deviceId,
    device: device.device,
    tokens: device.tokens,
    onTokens: async (tokens) => {
      stored.push(tokens);
    },
  };
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

describe("renewal on 401", () => {
  it("three requests that meet 401 together cause one nonce and one refresh, and each repeats once", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const stored: TokenSet[] = [];
    const auth = createTokenAuth(authOptions(service, device, stored));
    const http = authenticatedClient(service.origin, createTestFetch(), auth);
    service.state.expireAccess(device.deviceId);

    const answers = await Promise.all([http.get("/api/me"), http.get("/api/me"), http.get("/api/devices")]);

    expect(answers.map((a) => (a as { email?: string }).email ?? "list")).toEqual(["ivy@example.org", "ivy@example.org", "list"]);
    expect(service.log.count(NONCE)).toBe(1);
    expect(service.log.count(REFRESH)).toBe(1);
    expect(service.log.count(ME)).toBe(4);
    expect(stored).toHaveLength(1);
    expect(auth.tokens.refreshToken).not.toBe(device.tokens.refreshToken);
    // Renewal calls carry neither a cookie nor a bearer token.
    for (const entry of [...service.log.byRoute(NONCE), ...service.log.byRoute(REFRESH)]) {
      expect([entry.headers.cookie, entry.headers.authorization]).toEqual([undefined, undefined]);
    }
  });

  it("keeps the extra fields of the token answer whole, in memory and for onTokens", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const stored: TokenSet[] = [];
    const auth = createTokenAuth(authOptions(service, device, stored));
    service.state.expireAccess(device.deviceId);
    await authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me");
    const answered = service.log.byRoute(REFRESH)[0]!;
    expect(answered.status).toBe(200);
    expect(Object.keys(stored[0]!).sort()).toEqual(["accessExpiresAt", "accessToken", "refreshToken"]);
    expect(auth.tokens).toEqual(stored[0]);
    expect(typeof auth.tokens.accessExpiresAt).toBe("string");
  });

  it("a refused renewal keeps the tokens and fails with 401 signed_out", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth(authOptions(service, device));
    // Another party renewed with this refresh token first, so it has been rotated away.
    service.state.issueTokens(device.deviceId);
    service.state.expireAccess(device.deviceId);
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
    expect(error).toMatchObject({ name: "ApiError", status: 401, code: "signed_out" });
    expect(auth.tokens).toEqual(device.tokens);
    expect(service.log.routes()).toEqual([ME, NONCE, REFRESH]);
  });

  it("a removed device fails with the service's device_revoked, not signed_out", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth(authOptions(service, device));
    service.state.revokeDevice(device.deviceId);
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
    expect(error).toMatchObject({ status: 401, code: "device_revoked" });
    expect(auth.tokens).toEqual(device.tokens);
  });

  it("a second 401 after a successful renewal is final", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth(authOptions(service, device));
    service.faults.set(ME, { kind: "status", status: 401, json: { error: "token_expired" } });
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
    expect(error).toMatchObject({ status: 401, code: "token_expired" });
    expect(service.log.routes()).toEqual([ME, NONCE, REFRESH, ME]);
  });

  it("an authority without an access token sends no header and a 401 is passed on unrenewed", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth({ ...authOptions(service, device), tokens: { refreshToken: device.tokens.refreshToken } });
    expect(auth.headers()).toEqual({});
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
    expect(error).toMatchObject({ status: 401, code: "no_token" });
    expect(service.log.routes()).toEqual([ME]);
  });

  it("a 401 that arrives after the shared renewal settled uses it instead of renewing again", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth(authOptions(service, device));
    const http = authenticatedClient(service.origin, createTestFetch(), auth);
    service.state.expireAccess(device.deviceId);
    const slow = service.faults.hang(ME, 1);
    const late = http.get("/api/me");
    await slow.waitHeld();
    await http.get("/api/me");
    slow.release();
    expect(await late).toMatchObject({ email: "ivy@example.org" });
    expect([service.log.count(NONCE), service.log.count(REFRESH)]).toEqual([1, 1]);
  });
});

describe("renewal failures that are not refusals", () => {
  const cases: { name: string; route: string; fault: Parameters<StandIn["faults"]["set"]>[1]; expect: { status?: number; code: string } }[] = [
    { name: "nonce call gets no answer", route: NONCE, fault: { kind: "drop" }, expect: { status: 0, code: "offline" } },
    { name: "refresh call gets no answer", route: REFRESH, fault: { kind: "drop" }, expect: { status: 0, code: "offline" } },
    { name: "nonce call answers a 503 page", route: NONCE, fault: { kind: "status", status: 503, html: "<h1>down</h1>" }, expect: { status: 503, code: "http_503" } },
    { name: "nonce call answers a portal page with 200", route: NONCE, fault: { kind: "html200", html: "<h1>log in to wifi</h1>" }, expect: { status: 0, code: "offline" } },
    { name: "refresh call answers a portal page with 200", route: REFRESH, fault: { kind: "html200", html: "<p>portal</p>" }, expect: { status: 0, code: "offline" } },
    { name: "nonce is not base64url", route: NONCE, fault: { kind: "status", status: 200, json: { nonce: "a+b/" } }, expect: { code: "BAD_ENCODING" } },
  ];
  for (const c of cases) {
    it(`${c.name}: the failure passes on, tokens stay, nothing signs out`, async () => {
      const { service } = scenario;
      const device = await signedInDevice(service);
      const stored: TokenSet[] = [];
      const auth = createTokenAuth(authOptions(service, device, stored));
      service.state.expireAccess(device.deviceId);
      service.faults.set(c.route, c.fault, 1);
      const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
      expect(error).toMatchObject(c.expect);
      if (c.expect.status !== undefined) expect(error).toBeInstanceOf(ApiError);
      expect(auth.tokens).toEqual(device.tokens);
      expect(stored).toEqual([]);
      // The next request renews normally.
      expect(await authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me")).toMatchObject({ email: "ivy@example.org" });
    });
  }

  it("a failing onTokens fails the renewal although the new set is already in use", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const auth = createTokenAuth({
      ...authOptions(service, device),
      onTokens: async () => {
        throw new Error("store is full");
      },
    });
    service.state.expireAccess(device.deviceId);
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), auth).get("/api/me"));
    expect((error as Error).message).toBe("store is full");
    expect(auth.tokens.refreshToken).not.toBe(device.tokens.refreshToken);
  });
});

describe("one token holder per stored set", () => {
  function memoryStore(initial: TokenSet) {
    let value = structuredClone(initial);
    return {
      read: async () => structuredClone(value),
      write: async (set: TokenSet) => {
        value = structuredClone(set);
      },
      get value() {
        return value;
      },
    };
  }

  it("the unlock check and the session share one holder and one renewal", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const store = memoryStore(device.tokens);
    const holders = createTokenHolders();
    const make = async () =>
      holders.holder({ ...authOptions(service, device), tokens: await store.read(), onTokens: store.write, readTokens: store.read });
    const check = authenticatedClient(service.origin, createTestFetch(), await make());
    const session = authenticatedClient(service.origin, createTestFetch(), await make());
    service.state.expireAccess(device.deviceId);
    await Promise.all([check.get("/api/me"), session.get("/api/devices")]);
    expect([service.log.count(NONCE), service.log.count(REFRESH)]).toEqual([1, 1]);
    expect(store.value.refreshToken).not.toBe(device.tokens.refreshToken);
  });

  it("a holder made from the stored set before another renewed it takes the stored set over", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const store = memoryStore(device.tokens);
    const options = { ...authOptions(service, device), tokens: device.tokens, onTokens: store.write, readTokens: store.read };
    const first = createTokenAuth(options);
    const second = createTokenAuth(options);
    service.state.expireAccess(device.deviceId);
    await authenticatedClient(service.origin, createTestFetch(), first).get("/api/me");
    service.state.expireAccess(device.deviceId);
    await authenticatedClient(service.origin, createTestFetch(), second).get("/api/me");
    // The second renewal spent the refresh token the first had stored, so the service accepted it.
    expect(service.log.byRoute(REFRESH).map((e) => e.status)).toEqual([200, 200]);
    expect(second.tokens).toEqual(store.value);
  });

  it("a 401 that arrives while a renewal is taking the stored set over joins that renewal", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const store = memoryStore(device.tokens);
    const options = { ...authOptions(service, device), tokens: device.tokens, onTokens: store.write, readTokens: store.read };
    service.state.expireAccess(device.deviceId);
    await authenticatedClient(service.origin, createTestFetch(), createTokenAuth(options)).get("/api/me");
    // A holder still on the first set; the set stored by the other has run out as well.
    const stale = authenticatedClient(service.origin, createTestFetch(), createTokenAuth(options));
    service.state.expireAccess(device.deviceId);
    const heldList = service.faults.hang("GET /api/devices", 1);
    const outcome = (answer: Promise<unknown>) => answer.then(() => "answered", (error: unknown) => error);
    const list = outcome(stale.get("/api/devices"));
    await heldList.waitHeld();
    const heldNonce = service.faults.hang(NONCE, 1);
    const me = outcome(stale.get("/api/me"));
    await heldNonce.waitHeld();
    // The list's 401 (for the first set's token) comes back while that renewal is under way.
    heldList.release();
    while (service.log.byRoute("GET /api/devices")[0]?.status !== 401) await new Promise((resolve) => setTimeout(resolve, 5));
    await new Promise((resolve) => setTimeout(resolve, 20));
    heldNonce.release();
    expect(await Promise.all([list, me])).toEqual(["answered", "answered"]);
    expect([service.log.count(NONCE), service.log.count(REFRESH)]).toEqual([2, 2]);
  });

  it("without re-reading the store, a second authority from the same set is refused and signs out", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const first = createTokenAuth(authOptions(service, device));
    const second = createTokenAuth(authOptions(service, device));
    service.state.expireAccess(device.deviceId);
    await authenticatedClient(service.origin, createTestFetch(), first).get("/api/me");
    const error = await failure(authenticatedClient(service.origin, createTestFetch(), second).get("/api/me"));
    expect(error).toMatchObject({ status: 401, code: "signed_out" });
  });

  it("forget drops the holders, so the next unlock starts from the stored set", async () => {
    const { service } = scenario;
    const device = await signedInDevice(service);
    const holders = createTokenHolders();
    const a = holders.holder(authOptions(service, device));
    expect(holders.holder(authOptions(service, device))).toBe(a);
    holders.forget();
    expect(holders.holder(authOptions(service, device))).not.toBe(a);
  });
});
