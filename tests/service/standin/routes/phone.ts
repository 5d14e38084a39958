// Phone sign-in, password-free sign-in and phone unlock. Each request is bound to whoever started
// it: the password step's session, a cookie of its own, or the device with its live refresh token.
import { b64u, emptyBody, nonEmptyText, parseBody, text, uuid } from "../body";
import { encodeB64u } from "../b64u";
import { fail } from "../errors";
import { SESSION_COOKIE, cookieValue } from "../http-io";
import { PHONE_BINDING_COOKIE, newBinding, phoneRequests, type PhoneRequest } from "../phone-requests";
import { done, ok, type RouteContext, type RouteModule } from "../route";
import type { ServiceState } from "../state";
import { iso, userRecord } from "../views";

const REQUEST_FIELDS = { requestPublicKey: b64u(32), platform: nonEmptyText(64), name: text(256) };
const DEVICE_FIELDS = { deviceId: uuid, refreshToken: text(256) };

function started(request: PhoneRequest): Record<string, unknown> {
  return {
    id: request.id,
    ...(request.number === undefined ? {} : { number: request.number }),
    expiresAt: iso(request.expiresAt),
  };
}

// The request named in the path, only for the session that started it.
function ownSignIn(state: ServiceState, ctx: RouteContext): PhoneRequest {
  const request = phoneRequests(state).get(ctx.params.id!, "sign-in");
  if (!request || ctx.caller.session === undefined || request.sessionId !== ctx.caller.session.id) fail(404, "not_found");
  return request;
}

// The password-free request named in the path, only for the holder of its cookie.
function ownFree(state: ServiceState, ctx: RouteContext): PhoneRequest {
  const request = phoneRequests(state).get(ctx.params.id!, "free");
  const binding = cookieValue(ctx.headers.cookie, PHONE_BINDING_COOKIE);
  if (!request || binding === undefined || request.binding !== binding) fail(404, "not_found");
  return request;
}

// The unlock request named in the path, only for its device with the device's live refresh token.
function ownUnlock(state: ServiceState, ctx: RouteContext): PhoneRequest {
  const { deviceId, refreshToken } = parseBody(ctx.json, DEVICE_FIELDS);
  liveDeviceToken(state, deviceId, refreshToken);
  const request = phoneRequests(state).get(ctx.params.id!, "unlock");
  if (!request || request.deviceId !== deviceId) fail(404, "not_found");
  return request;
}

function liveDeviceToken(state: ServiceState, deviceId: string, refreshToken: string): void {
  const device = state.devices.get(deviceId);
  if (!device) fail(401, "unknown_device");
  if (device.revokedAt !== null) fail(401, "device_revoked");
  if (state.refreshOwner(refreshToken) !== deviceId) fail(401, "bad_refresh_token");
}

const bindingCookie = (value: string): string => `${PHONE_BINDING_COOKIE}=${value}; Path=/api/login; HttpOnly; SameSite=Strict`;
const sessionCookie = (id: string): string => `${SESSION_COOKIE}=${id}; Path=/api; HttpOnly; SameSite=Strict`;

export const phoneRoutes: RouteModule = (state) => {
  const requests = phoneRequests(state);
  return [
    {
      method: "POST",
      pattern: "/api/login/phone",
      auth: "session-optional",
      body: "json",
      handle: ({ json, caller }) => {
        const body = parseBody(json, REQUEST_FIELDS);
        const session = caller.session;
        if (!session || session.stage !== "second_step") fail(401, "no_session");
        if (!state.account(session.userId).phone) fail(403, "phone_off");
        const request = requests.open({ kind: "sign-in", userId: session.userId, sessionId: session.id, ...body, requestPublicKey: encodeB64u(body.requestPublicKey) });
        return ok(started(request));
      },
    },
    {
      method: "GET",
      pattern: "/api/login/phone/:id",
      auth: "session-optional",
      body: "none",
      handle: (ctx) => {
        const request = ownSignIn(state, ctx);
        const status = requests.status(request);
        if (status !== "approved") return ok({ status });
        ctx.caller.session!.stage = "signed_in";
        return ok({ status, me: userRecord(state.account(request.userId!)) });
      },
    },
    {
      method: "POST",
      pattern: "/api/login/phone/:id/cancel",
      auth: "session-optional",
      body: "json",
      handle: (ctx) => {
        emptyBody(ctx.json);
        requests.cancel(ownSignIn(state, ctx));
        return done();
      },
    },
    {
      method: "POST",
      pattern: "/api/login/phone-free",
      auth: "session-optional",
      body: "json",
      handle: ({ json, setCookie }) => {
        const body = parseBody(json, { email: nonEmptyText(320), ...REQUEST_FIELDS });
        // An address without an account gets a request like any other, which no phone will approve.
        const account = state.accountByEmail(body.email.toLowerCase());
        const usable = account?.phone === true ? account : undefined;
        const binding = newBinding();
        const request = requests.open({
          kind: "free",
          userId: usable?.id,
          binding,
          requestPublicKey: encodeB64u(body.requestPublicKey),
          platform: body.platform,
          name: body.name,
        });
        setCookie(bindingCookie(binding));
        return ok(started(request));
      },
    },
    {
      method: "GET",
      pattern: "/api/login/phone-free/:id",
      auth: "session-optional",
      body: "none",
      handle: (ctx) => {
        const request = ownFree(state, ctx);
        const status = requests.status(request);
        if (status !== "approved") return ok({ status });
        // Approved: the holder is signed in, as after the second step (one session per request).
        request.sessionId ??= state.openSession(request.userId!, "signed_in").id;
        ctx.setCookie(sessionCookie(request.sessionId));
        return ok({ status, me: userRecord(state.account(request.userId!)), sealedVmk: request.sealedVmk });
      },
    },
    {
      method: "POST",
      pattern: "/api/login/phone-free/:id/cancel",
      auth: "session-optional",
      body: "json",
      handle: (ctx) => {
        emptyBody(ctx.json);
        requests.cancel(ownFree(state, ctx));
        return done();
      },
    },
    {
      method: "POST",
      pattern: "/api/unlock/phone",
      auth: "plain",
      body: "json",
      handle: ({ json }) => {
        const body = parseBody(json, { ...REQUEST_FIELDS, ...DEVICE_FIELDS });
        liveDeviceToken(state, body.deviceId, body.refreshToken);
        const device = state.devices.get(body.deviceId)!;
        if (!state.account(device.userId).phone) fail(403, "phone_off");
        const request = requests.open({
          kind: "unlock",
          userId: device.userId,
          deviceId: device.id,
          requestPublicKey: encodeB64u(body.requestPublicKey),
          platform: body.platform,
          name: body.name,
        });
        return ok(started(request));
      },
    },
    {
      method: "POST",
      pattern: "/api/unlock/phone/:id/poll",
      auth: "plain",
      body: "json",
      handle: (ctx) => {
        const request = ownUnlock(state, ctx);
        const status = requests.status(request);
        return ok(status === "approved" ? { status, sealedVmk: request.sealedVmk } : { status });
      },
    },
    {
      method: "POST",
      pattern: "/api/unlock/phone/:id/cancel",
      auth: "plain",
      body: "json",
      handle: (ctx) => {
        requests.cancel(ownUnlock(state, ctx));
        return done();
      },
    },
  ];
};
