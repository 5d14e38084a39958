// The stand-in's own checks: each forged, replayed or malformed request is refused.
import { randomUUID } from "node:crypto";
import sodium from "libsodium-wrappers-sumo";
import { describe, expect, it } from "vitest";
import { SIGN_PURPOSE } from "../../web/crypto";
import { cookieSessionClient } from "../../web/service";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";
import { raw, sessionCookieOf } from "./raw";
import { encodeB64u } from "./standin/b64u";
import { addAccount, addDevice, type AccountFixture, type DeviceFixture } from "./standin/fixture";
import { signFrame } from "./standin/framing";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();

async function signedInCookie(service: StandIn, account: AccountFixture): Promise<string> {
  const login = await raw(service.origin, "POST", "/api/login", { json: { email: account.email, authKey: account.authKey } });
  expect(login.status).toBe(200);
  const cookie = sessionCookieOf(login);
  const totp = await raw(service.origin, "POST", "/api/login/totp", { json: { code: account.code() }, headers: { cookie } });
  expect(totp.status).toBe(200);
  return cookie;
}

async function refreshBody(device: DeviceFixture, nonce: string, options: { label?: string; key?: Uint8Array; refreshToken?: string } = {}) {
  const signature = await signFrame(options.key ?? device.device.signKeyPair.privateKey, options.label ?? SIGN_PURPOSE.tokenRefresh, [
    device.deviceId,
    Buffer.from(nonce, "base64url"),
  ]);
  return { deviceId: device.deviceId, refreshToken: options.refreshToken ?? device.tokens.refreshToken, nonce, signature: encodeB64u(signature) };
}

async function nonceFor(service: StandIn, deviceId: string): Promise<string> {
  const answer = await raw(service.origin, "POST", "/api/token/nonce", { json: { deviceId } });
  expect(answer.status).toBe(200);
  return (answer.json as { nonce: string }).nonce;
}

describe("token renewal checks", () => {
  it("renews with a fresh signed nonce and rotates the refresh token", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "ann@example.org", password: "ann's long master password" });
    const device = await addDevice(service, account);
    const first = await raw(service.origin, "POST", "/api/token/refresh", { json: await refreshBody(device, await nonceFor(service, device.deviceId)) });
    expect(first.status).toBe(200);
    const next = first.json as { accessToken: string; refreshToken: string; accessExpiresAt: string };
    expect(next.refreshToken).not.toBe(device.tokens.refreshToken);
    expect(typeof next.accessExpiresAt).toBe("string");
    const me = await raw(service.origin, "GET", "/api/me", { headers: { authorization: `Bearer ${next.accessToken}` } });
    expect(me.status).toBe(200);
    expect((me.json as { email: string }).email).toBe("ann@example.org");
  });

  type Forgery = { name: string; status: number; code: string; make: (s: StandIn, d: DeviceFixture, other: DeviceFixture) => Promise<unknown> };
  const forgeries: Forgery[] = [
    {
      name: "a nonce used twice",
      status: 401,
      code: "bad_nonce",
      make: async (s, d) => {
        const nonce = await nonceFor(s, d.deviceId);
        await raw(s.origin, "POST", "/api/token/refresh", { json: await refreshBody(d, nonce, { refreshToken: "rt_wrong" }) });
        return refreshBody(d, nonce);
      },
    },
    {
      name: "a successful renewal sent again word for word",
      status: 401,
      code: "bad_nonce",
      make: async (s, d) => {
        const body = await refreshBody(d, await nonceFor(s, d.deviceId));
        expect((await raw(s.origin, "POST", "/api/token/refresh", { json: body })).status).toBe(200);
        return body;
      },
    },
    { name: "a nonce issued to another device", status: 401, code: "bad_nonce", make: async (s, d, o) => refreshBody(d, await nonceFor(s, o.deviceId)) },
    { name: "a nonce the service never issued", status: 401, code: "bad_nonce", make: async (_s, d) => refreshBody(d, encodeB64u(new Uint8Array(32).fill(7))) },
    {
      name: "an expired nonce",
      status: 401,
      code: "bad_nonce",
      make: async (s, d) => {
        const nonce = await nonceFor(s, d.deviceId);
        scenario.clock.advance(s.state.lifetimes.nonceMs);
        return refreshBody(d, nonce);
      },
    },
    {
      name: "a signature by another device's key",
      status: 401,
      code: "bad_signature",
      make: async (s, d, o) => refreshBody(d, await nonceFor(s, d.deviceId), { key: o.device.signKeyPair.privateKey }),
    },
    {
      name: "a signature made for the audit purpose",
      status: 401,
      code: "bad_signature",
      make: async (s, d) => refreshBody(d, await nonceFor(s, d.deviceId), { label: SIGN_PURPOSE.auditBatch }),
    },
    {
      name: "the refresh token of another device",
      status: 401,
      code: "bad_refresh_token",
      make: async (s, d, o) => refreshBody(d, await nonceFor(s, d.deviceId), { refreshToken: o.tokens.refreshToken }),
    },
    {
      name: "a refresh token already rotated away",
      status: 401,
      code: "bad_refresh_token",
      make: async (s, d) => {
        const renewed = await raw(s.origin, "POST", "/api/token/refresh", { json: await refreshBody(d, await nonceFor(s, d.deviceId)) });
        expect(renewed.status).toBe(200);
        return refreshBody(d, await nonceFor(s, d.deviceId));
      },
    },
    {
      name: "a padded base64 nonce",
      status: 400,
      code: "bad_request",
      make: async (s, d) => ({ ...(await refreshBody(d, await nonceFor(s, d.deviceId))), nonce: `${await nonceFor(s, d.deviceId)}=` }),
    },
    {
      name: "a signature in the standard base64 alphabet",
      status: 400,
      code: "bad_request",
      make: async (s, d) => {
        const body = await refreshBody(d, await nonceFor(s, d.deviceId));
        return { ...body, signature: `${body.signature.slice(0, 84)}+/` };
      },
    },
    {
      name: "an extra field",
      status: 400,
      code: "bad_request",
      make: async (s, d) => ({ ...(await refreshBody(d, await nonceFor(s, d.deviceId))), vmk: "x" }),
    },
  ];

  for (const forgery of forgeries) {
    it(`refuses ${forgery.name}`, async () => {
      const { service } = scenario;
      const account = await addAccount(service, { email: "bo@example.org", password: "bo's long master password" });
      const device = await addDevice(service, account);
      const other = await addDevice(service, account);
      const body = await forgery.make(service, device, other);
      const answer = await raw(service.origin, "POST", "/api/token/refresh", { json: body });
      expect([answer.status, (answer.json as { error: string }).error]).toEqual([forgery.status, forgery.code]);
    });
  }

  it("a revoked device gets device_revoked from its token, the nonce call and the refresh call", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "cy@example.org", password: "cy's long master password" });
    const device = await addDevice(service, account);
    const nonce = await nonceFor(service, device.deviceId);
    service.state.revokeDevice(device.deviceId);
    const answers = [
      await raw(service.origin, "GET", "/api/me", { headers: { authorization: `Bearer ${device.tokens.accessToken}` } }),
      await raw(service.origin, "POST", "/api/token/nonce", { json: { deviceId: device.deviceId } }),
      await raw(service.origin, "POST", "/api/token/refresh", { json: await refreshBody(device, nonce) }),
    ];
    expect(answers.map((a) => [a.status, (a.json as { error: string }).error])).toEqual([
      [401, "device_revoked"],
      [401, "device_revoked"],
      [401, "device_revoked"],
    ]);
  });

  it("an access token stops working when its time has passed", async () => {
    const { service, clock } = scenario;
    const account = await addAccount(service, { email: "di@example.org", password: "di's long master password" });
    const device = await addDevice(service, account);
    clock.advance(service.state.lifetimes.accessMs);
    const answer = await raw(service.origin, "GET", "/api/me", { headers: { authorization: `Bearer ${device.tokens.accessToken}` } });
    expect([answer.status, (answer.json as { error: string }).error]).toEqual([401, "token_expired"]);
  });
});

describe("credentials and bodies per endpoint", () => {
  it("refuses the wrong credentials for each kind of call", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "ed@example.org", password: "ed's long master password" });
    const device = await addDevice(service, account);
    const cookie = await signedInCookie(service, account);
    const bearer = { authorization: `Bearer ${device.tokens.accessToken}` };
    const cases: [string, string, Record<string, string>, unknown, number, string][] = [
      ["POST", "/api/token/nonce", { cookie }, { deviceId: device.deviceId }, 400, "unexpected_cookie"],
      ["POST", "/api/token/nonce", bearer, { deviceId: device.deviceId }, 400, "unexpected_authorization"],
      ["GET", "/api/me", { cookie }, undefined, 400, "unexpected_cookie"],
      ["GET", "/api/me", {}, undefined, 401, "no_token"],
      ["GET", "/api/me", { ...bearer, cookie }, undefined, 400, "unexpected_cookie"],
      ["PUT", "/api/me/sign-key", bearer, { signPublicKey: encodeB64u(new Uint8Array(32)) }, 400, "unexpected_authorization"],
      ["POST", `/api/devices/${device.deviceId}/tokens`, bearer, {}, 400, "unexpected_authorization"],
      ["GET", "/api/devices", { ...bearer, cookie }, undefined, 400, "unexpected_cookie"],
      ["GET", "/api/devices", {}, undefined, 401, "no_session"],
      ["POST", "/api/login", bearer, { email: account.email, authKey: account.authKey }, 400, "unexpected_authorization"],
    ];
    const got = [];
    for (const [method, path, headers, json] of cases) {
      const answer = await raw(service.origin, method, path, { headers, ...(json === undefined ? {} : { json }) });
      got.push([method, path, answer.status, (answer.json as { error?: string } | undefined)?.error]);
    }
    expect(got).toEqual(cases.map(([method, path, , , status, code]) => [method, path, status, code]));
    // Both ways of listing devices work on their own.
    expect((await raw(service.origin, "GET", "/api/devices", { headers: { cookie } })).status).toBe(200);
    const listed = await raw(service.origin, "GET", "/api/devices", { headers: bearer });
    expect((listed.json as { id: string; current: boolean }[]).map((d) => [d.id, d.current])).toEqual([[device.deviceId, true]]);
  });

  it("refuses bodies of the wrong kind", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "eve@example.org", password: "eve's long master password" });
    const { tokens } = await addDevice(service, account);
    const cases: [string, string, Parameters<typeof raw>[3], number, string][] = [
      ["POST", "/api/prelogin", { body: '{"email":"a@b.c"}', contentType: "text/plain" }, 415, "bad_content_type"],
      ["POST", "/api/prelogin", { body: '{"email":"a@b.c"}' }, 415, "bad_content_type"],
      ["POST", "/api/prelogin", { body: '{"email":', contentType: "application/json" }, 400, "bad_json"],
      ["POST", "/api/prelogin", { body: "[]", contentType: "application/json" }, 400, "bad_request"],
      ["POST", "/api/prelogin", { json: { email: "a@b.c", password: "hunter2hunter2" } }, 400, "bad_request"],
      ["POST", "/api/login", { json: { email: "a@b.c", authKey: "AAAA" } }, 400, "bad_request"],
      ["GET", "/api/me", { contentType: "application/json", headers: { authorization: `Bearer ${tokens.accessToken}` } }, 400, "unexpected_body"],
      ["POST", "/api/nowhere", { json: {} }, 404, "not_found"],
      ["DELETE", "/api/prelogin", {}, 405, "method_not_allowed"],
    ];
    const got = [];
    for (const [method, path, options] of cases) {
      const answer = await raw(service.origin, method, path, options);
      got.push([method, path, answer.status, (answer.json as { error?: string }).error]);
    }
    expect(got).toEqual(cases.map(([method, path, , status, code]) => [method, path, status, code]));
  });
});

describe("sign-in, signing key and device registration checks", () => {
  it("refuses a wrong login key, a wrong code, and device calls before the second step", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "fay@example.org", password: "fay's long master password" });
    const wrongKey = await raw(service.origin, "POST", "/api/login", { json: { email: account.email, authKey: encodeB64u(new Uint8Array(32)) } });
    expect([wrongKey.status, (wrongKey.json as { error: string }).error]).toEqual([401, "bad_credentials"]);
    const unknown = await raw(service.origin, "POST", "/api/login", { json: { email: "nobody@example.org", authKey: account.authKey } });
    expect([unknown.status, (unknown.json as { error: string }).error]).toEqual([401, "bad_credentials"]);
    const noSession = await raw(service.origin, "POST", "/api/login/totp", { json: { code: account.code() } });
    expect([noSession.status, (noSession.json as { error: string }).error]).toEqual([401, "no_session"]);

    const cookie = sessionCookieOf(await raw(service.origin, "POST", "/api/login", { json: { email: account.email, authKey: account.authKey } }));
    const early = await raw(service.origin, "GET", "/api/devices", { headers: { cookie } });
    expect([early.status, (early.json as { error: string }).error]).toEqual([401, "no_session"]);
    const wrongCode = String((Number(account.code()) + 500_000) % 1_000_000).padStart(6, "0");
    const badCode = await raw(service.origin, "POST", "/api/login/totp", { json: { code: wrongCode }, headers: { cookie } });
    expect([badCode.status, (badCode.json as { error: string }).error]).toEqual([401, "bad_code"]);
    const good = await raw(service.origin, "POST", "/api/login/totp", { json: { code: account.code() }, headers: { cookie } });
    expect(good.status).toBe(200);
    expect(good.json).toEqual({ id: account.id, email: account.email, record: account.record, phoneSignin: { mode: "off", policy: { phoneUsable: false } } });
  });

  it("pre-login answers the same made-up parameters for an unknown address every time", async () => {
    const { service } = scenario;
    const first = await raw(service.origin, "POST", "/api/prelogin", { json: { email: "ghost@example.org" } });
    const again = await raw(service.origin, "POST", "/api/prelogin", { json: { email: "ghost@example.org" } });
    expect(first.status).toBe(200);
    expect(first.json).toEqual(again.json);
    expect((first.json as { kdf: { alg: string } }).kdf.alg).toBe("argon2id13");
  });

  it("sets the account signing key once and registers only devices certified by it", async () => {
    const { service } = scenario;
    await sodium.ready;
    const account = await addAccount(service, { email: "gus@example.org", password: "gus's long master password" });
    const cookie = await signedInCookie(service, account);
    const box = sodium.crypto_box_keypair();
    const sign = sodium.crypto_sign_keypair();
    const deviceBody = async (id: string, certifier: Uint8Array, label: string = SIGN_PURPOSE.deviceCertificate) => ({
      id,
      platform: "desktop",
      encryptedName: `v1.${encodeB64u(sodium.randombytes_buf(24))}.${encodeB64u(sodium.randombytes_buf(40))}`,
      boxPublicKey: encodeB64u(box.publicKey),
      signPublicKey: encodeB64u(sign.publicKey),
      certificate: encodeB64u(await signFrame(certifier, label, [id, box.publicKey, sign.publicKey])),
    });
    const post = async (body: unknown) => {
      const answer = await raw(service.origin, "POST", "/api/devices", { json: body, headers: { cookie } });
      return [answer.status, (answer.json as { error?: string } | undefined)?.error];
    };
    const accountKey = account.signKeyPair.privateKey;
    expect(await post(await deviceBody(randomUUID(), accountKey))).toEqual([409, "no_sign_key"]);

    const setKey = (key: Uint8Array) =>
      raw(service.origin, "PUT", "/api/me/sign-key", { json: { signPublicKey: encodeB64u(key) }, headers: { cookie } });
    expect((await setKey(account.signKeyPair.publicKey)).status).toBe(204);
    const again = await setKey(sign.publicKey);
    expect([again.status, (again.json as { error: string }).error]).toEqual([409, "sign_key_set"]);

    const forged = [
      await post(await deviceBody(randomUUID(), sign.privateKey)),
      await post(await deviceBody(randomUUID(), accountKey, SIGN_PURPOSE.clipMessage)),
      await post({ ...(await deviceBody(randomUUID(), accountKey)), id: "not-a-uuid" }),
    ];
    expect(forged).toEqual([
      [400, "bad_certificate"],
      [400, "bad_certificate"],
      [400, "bad_request"],
    ]);
    const id = randomUUID();
    expect(await post(await deviceBody(id, accountKey))).toEqual([204, undefined]);
    expect(await post(await deviceBody(id, accountKey))).toEqual([409, "device_exists"]);
    const tokens = await raw(service.origin, "POST", `/api/devices/${id}/tokens`, { json: {}, headers: { cookie } });
    expect(Object.keys(tokens.json as object).sort()).toEqual(["accessToken", "refreshToken"]);
  });

  it("logout ends a session still at the password step (an account that must set up its authenticator)", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "ned@example.org", password: "ned's long master password", needTotpSetup: true });
    const session = cookieSessionClient(service.origin, createTestFetch());
    expect(await session.post("/api/login", { email: account.email, authKey: account.authKey })).toMatchObject({ needTotpSetup: true });
    await session.post("/api/logout");
    expect(service.state.sessions.size).toBe(0);
    await expect(session.post("/api/login/totp", { code: account.code() })).rejects.toMatchObject({ status: 401, code: "no_session" });
  });

  it("logout ends the cookie session; logout with the bearer token removes the device", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "hal@example.org", password: "hal's long master password" });
    const device = await addDevice(service, account);
    const cookie = await signedInCookie(service, account);
    expect((await raw(service.origin, "POST", "/api/logout", { json: {}, headers: { cookie } })).status).toBe(204);
    expect((await raw(service.origin, "GET", "/api/devices", { headers: { cookie } })).status).toBe(401);
    const bearer = { authorization: `Bearer ${device.tokens.accessToken}` };
    expect((await raw(service.origin, "POST", "/api/logout", { json: {}, headers: bearer })).status).toBe(204);
    const after = await raw(service.origin, "GET", "/api/me", { headers: bearer });
    expect([after.status, (after.json as { error: string }).error]).toEqual([401, "device_revoked"]);
  });
});
