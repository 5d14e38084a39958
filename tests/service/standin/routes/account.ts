// Sign-in with a cookie session, the second step, the user record, the signing key and logout.
import { createHmac } from "node:crypto";
import { b64u, emptyBody, nonEmptyText, parseBody, text } from "../body";
import { fail } from "../errors";
import { SESSION_COOKIE } from "../http-io";
import { done, ok, type Route, type RouteModule } from "../route";
import { hashAuthKey, sameBytes, type ServiceState } from "../state";
import { totpMatches } from "../totp";
import { userRecord } from "../views";

export const FAKE_KDF_LIMITS = { opslimit: 1, memlimit: 8192 };

function sessionCookie(id: string): string {
  return `${SESSION_COOKIE}=${id}; Path=/api; HttpOnly; SameSite=Strict`;
}

const CLEAR_SESSION_COOKIE = `${SESSION_COOKIE}=; Path=/api; HttpOnly; SameSite=Strict; Max-Age=0`;

// An unknown address gets parameters that look like an account's and stay the same every time,
// so that pre-login does not tell which addresses have accounts.
function fakeKdf(state: ServiceState, email: string) {
  const salt = createHmac("sha256", state.secret).update(email).digest().subarray(0, 16).toString("base64url");
  return { alg: "argon2id13", ...FAKE_KDF_LIMITS, salt };
}

function normalEmail(email: string): string {
  return email.toLowerCase();
}

export const accountRoutes: RouteModule = (state) => {
  const routes: Route[] = [
    {
      method: "POST",
      pattern: "/api/prelogin",
      auth: "session-optional",
      body: "json",
      handle: ({ json }) => {
        const { email } = parseBody(json, { email: nonEmptyText(320) });
        const account = state.accountByEmail(normalEmail(email));
        return ok({ kdf: account ? account.record.kdf : fakeKdf(state, normalEmail(email)) });
      },
    },
    {
      method: "POST",
      pattern: "/api/login",
      auth: "session-optional",
      body: "json",
      handle: ({ json, caller, setCookie }) => {
        const { email, authKey } = parseBody(json, { email: nonEmptyText(320), authKey: b64u(32) });
        const account = state.accountByEmail(normalEmail(email));
        if (!account || !sameBytes(hashAuthKey(authKey), account.authKeyHash)) fail(401, "bad_credentials");
        // A new sign-in replaces whatever session the cookie held.
        if (caller.session) state.sessions.delete(caller.session.id);
        const session = state.openSession(account.id, "second_step");
        setCookie(sessionCookie(session.id));
        return ok({ needTotpSetup: account.needTotpSetup, phone: account.phone, phoneRequired: account.phoneRequired });
      },
    },
    {
      method: "POST",
      pattern: "/api/login/totp",
      auth: "session-optional",
      body: "json",
      handle: ({ json, caller }) => {
        const { code } = parseBody(json, { code: text(64) });
        const session = caller.session;
        if (!session || session.stage !== "second_step") fail(401, "no_session");
        const account = state.account(session.userId);
        if (account.needTotpSetup) fail(409, "finish_signup");
        if (!totpMatches(account.totpSecret, code, state.clock.now())) fail(401, "bad_code");
        session.stage = "signed_in";
        return ok(userRecord(account));
      },
    },
    {
      method: "POST",
      pattern: "/api/logout",
      auth: "any-session-or-bearer",
      body: "json",
      handle: ({ json, caller, setCookie }) => {
        emptyBody(json);
        if (caller.device) {
          // With the bearer token, logging out removes this device.
          state.revokeDevice(caller.device.id);
        } else if (caller.session) {
          state.sessions.delete(caller.session.id);
          setCookie(CLEAR_SESSION_COOKIE);
        }
        return done();
      },
    },
    {
      method: "GET",
      pattern: "/api/me",
      auth: "bearer",
      body: "none",
      handle: ({ caller }) => ok(userRecord(caller.account!)),
    },
    {
      method: "PUT",
      pattern: "/api/me/sign-key",
      auth: "session",
      body: "json",
      handle: ({ json, caller }) => {
        const { signPublicKey } = parseBody(json, { signPublicKey: b64u(32) });
        const account = caller.account!;
        // Set once: a second key would let whoever holds it certify devices of this account.
        if (account.signPublicKey !== undefined) fail(409, "sign_key_set");
        account.signPublicKey = Buffer.from(signPublicKey).toString("base64url");
        return done();
      },
    },
  ];
  return routes;
};
