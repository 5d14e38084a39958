// The stand-in's test tools: faults, the request log, the canary scan, and the cookie-aware fetch.
import { describe, expect, it } from "vitest";
import { apiRequest, cookieSessionClient, plainClient } from "../../web/service";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";
import { raw } from "./raw";
import { encodeB64u } from "./standin/b64u";
import { CanaryScanner } from "./standin/canary";
import { addAccount } from "./standin/fixture";
import type { LoggedRequest } from "./standin/request-log";

const scenario = useStandIn();
const PRELOGIN = "POST /api/prelogin";

describe("fault injection", () => {
  const cases: { name: string; fault: Parameters<typeof scenario.service.faults.set>[1]; expect: unknown }[] = [
    { name: "status with a JSON body", fault: { kind: "status", status: 429, json: { error: "rate_limited", retryAfter: 30 } }, expect: { status: 429, code: "rate_limited", extra: { retryAfter: 30 } } },
    { name: "status with an HTML body", fault: { kind: "status", status: 502, html: "<h1>Bad gateway</h1>" }, expect: { status: 502, code: "http_502", extra: {} } },
    { name: "200 with HTML", fault: { kind: "html200", html: "<h1>hi</h1>" }, expect: new TextEncoder().encode("<h1>hi</h1>") },
    { name: "dropped connection", fault: { kind: "drop" }, expect: { status: 0, code: "offline" } },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { service } = scenario;
      service.faults.set(PRELOGIN, c.fault, 1);
      const outcome = await apiRequest(createTestFetch(), `${service.origin}/api/prelogin`, "POST", {}, { email: "x@example.org" }).catch((e: unknown) => e);
      if (c.expect instanceof Uint8Array) expect(outcome).toEqual(c.expect);
      else expect(outcome).toMatchObject(c.expect as object);
      // Only the next request was affected.
      const next = await apiRequest(createTestFetch(), `${service.origin}/api/prelogin`, "POST", {}, { email: "x@example.org" });
      expect(next).toHaveProperty("kdf");
    });
  }

  it("delays an answer, and holds requests until released", async () => {
    const { service } = scenario;
    service.faults.set(PRELOGIN, { kind: "delay", ms: 60 }, 1);
    const started = performance.now();
    await apiRequest(createTestFetch(), `${service.origin}/api/prelogin`, "POST", {}, { email: "x@example.org" });
    expect(performance.now() - started).toBeGreaterThanOrEqual(55);

    const gate = service.faults.hang(PRELOGIN);
    let settled = false;
    const held = Promise.all(
      [1, 2].map(() => apiRequest(createTestFetch(), `${service.origin}/api/prelogin`, "POST", {}, { email: "x@example.org" })),
    ).then((answers) => {
      settled = true;
      return answers;
    });
    await gate.waitHeld(2);
    expect(settled).toBe(false);
    expect(service.log.byRoute(PRELOGIN).slice(-2).map((e) => e.status)).toEqual(["pending", "pending"]);
    gate.release();
    expect((await held).every((a) => typeof a === "object" && a !== null && "kdf" in a)).toBe(true);
  });

  it("refuses a fault for a route that does not exist", () => {
    expect(() => scenario.service.faults.set("POST /api/prelogn", { kind: "drop" })).toThrow(/no route/);
  });

  it("logs every request with its route, body and status", async () => {
    const { service } = scenario;
    await raw(service.origin, "POST", "/api/prelogin", { json: { email: "log@example.org" } });
    await raw(service.origin, "GET", "/api/missing");
    expect(service.log.entries.map((e) => [e.method, e.url, e.route, e.status, Buffer.from(e.body).toString()])).toEqual([
      ["POST", "/api/prelogin", PRELOGIN, 200, '{"email":"log@example.org"}'],
      ["GET", "/api/missing", undefined, 404, ""],
    ]);
  });
});

describe("canary scan", () => {
  const entry = (url: string, body: string, headers: Record<string, string> = {}): LoggedRequest => ({
    seq: 1,
    at: 0,
    method: "POST",
    url,
    route: undefined,
    headers,
    body: new TextEncoder().encode(body),
    status: 200,
  });
  const key = Uint8Array.from({ length: 32 }, (_, i) => i * 7 + 1);
  const scanner = new CanaryScanner();
  scanner.add("password", "Grüße aus Köln 2026");
  scanner.add("vault key", key);

  const cases: [string, LoggedRequest, string[]][] = [
    ["clean request", entry("/api/x", JSON.stringify({ authKey: encodeB64u(new Uint8Array(32)) })), []],
    ["password as it is", entry("/api/x", '{"p":"Grüße aus Köln 2026"}'), ["password"]],
    ["password escaped inside JSON", entry("/api/x", '{"p":"Gr\\u00fc\\u00dfe aus K\\u00f6ln 2026"}'), ["password"]],
    ["password percent-encoded in the query", entry(`/api/x?q=${encodeURIComponent("Grüße aus Köln 2026")}`, ""), ["password"]],
    ["key as base64url in a v1 text", entry("/api/x", JSON.stringify({ k: `v1.${encodeB64u(key)}` })), ["vault key"]],
    ["key as standard base64 behind a prefix", entry("/api/x", JSON.stringify({ k: `rt_${Buffer.from(key).toString("base64")}` })), ["vault key"]],
    ["key as raw bytes", { ...entry("/api/x", ""), body: Uint8Array.of(0, ...key, 0) }, ["vault key"]],
    ["key in a header", entry("/api/x", "", { authorization: `Bearer ${encodeB64u(key)}` }), ["vault key"]],
  ];
  for (const [name, request, found] of cases) {
    it(name, () => {
      expect(scanner.scan([request]).map((f) => f.label)).toEqual(found);
    });
  }

  it("refuses canaries too short to mean anything", () => {
    expect(() => new CanaryScanner().add("pin", "1234")).toThrow(/too short/);
  });
});

describe("the test fetch honours credentials", () => {
  it("include stores and sends the session cookie; omit and same-origin do neither", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "jo@example.org", password: "jo's long master password" });
    const fetch = createTestFetch();
    const cookieClient = cookieSessionClient(service.origin, fetch);
    await cookieClient.post("/api/login", { email: account.email, authKey: account.authKey });
    expect(fetch.jar.names(service.origin)).toEqual(["corvanith_session"]);
    const me = await cookieClient.post("/api/login/totp", { code: account.code() });
    expect(me).toMatchObject({ id: account.id });

    // The same fetch (and jar), other credentials modes: no cookie leaves, so the session is unknown.
    const plain = plainClient(service.origin, fetch);
    await expect(plain.get("/api/devices")).rejects.toMatchObject({ status: 401, code: "no_session" });
    await expect(apiRequest(fetch, `${service.origin}/api/devices`, "GET")).rejects.toMatchObject({ status: 401, code: "no_session" });
    expect(await cookieClient.get("/api/devices")).toEqual([]);

    // A renewal call made with "include" would carry the cookie, and the service refuses that.
    await expect(apiRequest(fetch, `${service.origin}/api/token/nonce`, "POST", {}, { deviceId: crypto.randomUUID() }, "include")).rejects.toMatchObject({
      status: 400,
      code: "unexpected_cookie",
    });

    await cookieClient.post("/api/logout");
    expect(fetch.jar.names(service.origin)).toEqual([]);
    expect(fetch.calls.map((c) => c.credentials)).toEqual(["include", "include", "omit", "same-origin", "include", "include", "include"]);
  });

  it("a page cannot set the cookie header itself", async () => {
    const { service } = scenario;
    await expect(createTestFetch()(`${service.origin}/api/prelogin`, { method: "POST", headers: { Cookie: "a=b" }, credentials: "omit", body: "{}" })).rejects.toThrow(
      /cookie/,
    );
  });
});
