import { describe, expect, it } from "vitest";
import { ApiError } from "./api-error";
import { apiRequest } from "./api-request";
import type { FetchFn, FetchRequest } from "./fetch-types";
import { createHttpClient, type TokenAuthority } from "./http-client";

function answering(status: number, body: string | null, contentType?: string): FetchFn {
  return async () => new Response(body, { status, headers: contentType ? { "content-type": contentType } : {} });
}

function recording(calls: { url: string; request: FetchRequest }[], status = 200): FetchFn {
  return async (url, request) => {
    calls.push({ url, request });
    return new Response(status === 204 ? null : "{}", { status, headers: status === 204 ? {} : { "content-type": "application/json" } });
  };
}

describe("apiRequest answers", () => {
  const cases: { name: string; fetch: FetchFn; result?: unknown; error?: { status: number; code: string; extra: object } }[] = [
    { name: "502 with an HTML body", fetch: answering(502, "<html>bad gateway</html>", "text/html"), error: { status: 502, code: "http_502", extra: {} } },
    {
      name: "error body with extra fields",
      fetch: answering(409, '{"error":"stale_key","keyVersion":3}', "application/json"),
      error: { status: 409, code: "stale_key", extra: { keyVersion: 3 } },
    },
    { name: "JSON error body without error field", fetch: answering(500, '{"why":"x"}', "application/json"), error: { status: 500, code: "http_500", extra: { why: "x" } } },
    { name: "JSON-typed error body that does not parse", fetch: answering(503, "<oops", "application/json"), error: { status: 503, code: "http_503", extra: {} } },
    { name: "error body that is a JSON array", fetch: answering(400, "[1,2]", "application/json"), error: { status: 400, code: "http_400", extra: {} } },
    { name: "empty error body", fetch: answering(404, null), error: { status: 404, code: "http_404", extra: {} } },
    { name: "error code that is not text", fetch: answering(403, '{"error":7}', "application/json"), error: { status: 403, code: "http_403", extra: {} } },
    { name: "a 3xx answer is not a success", fetch: answering(302, null), error: { status: 302, code: "http_302", extra: {} } },
    { name: "success without a content type", fetch: answering(200, "raw"), result: new TextEncoder().encode("raw") },
    { name: "empty 204", fetch: answering(204, null), result: new Uint8Array(0) },
    { name: "JSON null", fetch: answering(200, "null", "application/json; charset=utf-8"), result: null },
    { name: "JSON object", fetch: answering(201, '{"version":4}', "application/json"), result: { version: 4 } },
    { name: "fetch itself fails", fetch: async () => Promise.reject(new TypeError("connection refused")), error: { status: 0, code: "offline", extra: {} } },
  ];

  for (const c of cases) {
    it(c.name, async () => {
      const outcome = apiRequest(c.fetch, "http://x/api/y", "GET");
      if (c.error) {
        const error = await outcome.then(
          () => undefined,
          (e: unknown) => e,
        );
        expect(error).toBeInstanceOf(ApiError);
        const api = error as ApiError;
        expect({ status: api.status, code: api.code, extra: api.extra }).toEqual(c.error);
        expect(api.name).toBe("ApiError");
        expect(api.message).toBe(`${c.error.status} ${c.error.code}`);
      } else {
        expect(await outcome).toEqual(c.result);
      }
    });
  }

  // A service (or a connection) that cuts a success answer short must not throw the parser's error
  // into callers that only expect ApiError.
  it.each<[string, string]>([
    ["JSON cut off", '{"items":[{"id":"a"'],
    ["not JSON at all", "{nope"],
    ["an empty body", ""],
    ["an HTML page typed as JSON", "<html>maintenance</html>"],
  ])("answers a 200 with %s as ApiError 502 bad_answer", async (_why, body) => {
    const error = await apiRequest(answering(200, body, "application/json"), "http://x/", "GET").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 502, code: "bad_answer", extra: {} });
  });

  it("keeps a member named __proto__ as an ordinary member of extra", async () => {
    const error = (await apiRequest(answering(400, '{"error":"x","__proto__":{"polluted":1}}', "application/json"), "http://x/", "GET").catch(
      (e: unknown) => e,
    )) as ApiError;
    expect(Object.getPrototypeOf(error.extra)).toBe(Object.prototype);
    expect(Object.hasOwn(error.extra, "__proto__")).toBe(true);
    expect((error.extra as { polluted?: number }).polluted).toBeUndefined();
  });

  it("a body cut off after the headers counts as offline", async () => {
    const broken: FetchFn = async () => ({
      status: 200,
      headers: new Headers({ "content-type": "application/json" }),
      arrayBuffer: () => Promise.reject(new TypeError("terminated")),
    });
    await expect(apiRequest(broken, "http://x/", "GET")).rejects.toMatchObject({ status: 0, code: "offline" });
  });
});

describe("what the client sends", () => {
  it("post without a body sends {} as JSON; get and del send no body and no content type; putBytes sends octets", async () => {
    const calls: { url: string; request: FetchRequest }[] = [];
    const client = createHttpClient({ base: "http://svc", fetch: recording(calls), credentials: "include" });
    await client.post("/api/logout");
    await client.get("/api/devices");
    await client.del("/api/items/1");
    await client.put("/api/me/prefs", { sealedPrefs: "v1.x" });
    await client.putBytes("/api/files/1/chunks/0", Uint8Array.of(1, 2, 3));
    expect(calls.map((c) => [c.url, c.request.method, c.request.headers["content-type"], c.request.body, c.request.credentials])).toEqual([
      ["http://svc/api/logout", "POST", "application/json", "{}", "include"],
      ["http://svc/api/devices", "GET", undefined, undefined, "include"],
      ["http://svc/api/items/1", "DELETE", undefined, undefined, "include"],
      ["http://svc/api/me/prefs", "PUT", "application/json", '{"sealedPrefs":"v1.x"}', "include"],
      ["http://svc/api/files/1/chunks/0", "PUT", "application/octet-stream", Uint8Array.of(1, 2, 3), "include"],
    ]);
  });

  it("a byte body wins over a JSON body, and the caller's headers are copied, not changed", async () => {
    const calls: { url: string; request: FetchRequest }[] = [];
    const headers = { "x-a": "1" };
    await apiRequest(recording(calls), "http://svc/p", "PUT", headers, { ignored: true }, undefined, Uint8Array.of(9));
    expect(calls[0]!.request).toEqual({
      method: "PUT",
      headers: { "x-a": "1", "content-type": "application/octet-stream" },
      credentials: "same-origin",
      body: Uint8Array.of(9),
    });
    expect(headers).toEqual({ "x-a": "1" });
  });

  it("a 401 without an authorization header is passed on without renewal", async () => {
    let refreshes = 0;
    const noToken: TokenAuthority = { headers: () => ({}), refresh: async () => (refreshes++, true) };
    const clients = [
      createHttpClient({ fetch: answering(401, '{"error":"no_session"}', "application/json"), credentials: "include" }),
      createHttpClient({ fetch: answering(401, '{"error":"no_token"}', "application/json"), auth: noToken, credentials: "omit" }),
    ];
    for (const client of clients) await expect(client.get("/api/devices")).rejects.toMatchObject({ status: 401 });
    expect(refreshes).toBe(0);
  });
});
