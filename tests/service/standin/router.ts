// Finds the route of a request and enforces what it declares: credentials and body kind.
import type { IncomingHttpHeaders } from "node:http";
import { fail } from "./errors";
import { SESSION_COOKIE, cookieValue, mediaType } from "./http-io";
import type { Caller, Route } from "./route";
import type { ServiceState } from "./state";

export interface Match {
  route: Route;
  params: Record<string, string>;
}

export class Router {
  private readonly table: { route: Route; segments: string[] }[] = [];

  add(routes: readonly Route[]): void {
    for (const route of routes) {
      const segments = route.pattern.split("/").slice(1);
      const clash = this.table.find((r) => r.route.method === route.method && r.route.pattern === route.pattern);
      if (clash) throw new Error(`route ${route.method} ${route.pattern} is declared twice`);
      this.table.push({ route, segments });
    }
  }

  names(): Set<string> {
    return new Set(this.table.map(({ route }) => `${route.method} ${route.pattern}`));
  }

  // Fixed segments win over parameters, so "/api/login/totp" is never read as "/api/login/:id".
  match(method: string, path: string): Match | "no_route" | "bad_method" {
    const segments = path.split("/").slice(1);
    let best: (Match & { fixed: number }) | undefined;
    let pathKnown = false;
    for (const { route, segments: pattern } of this.table) {
      const params = matchSegments(pattern, segments);
      if (!params) continue;
      pathKnown = true;
      if (route.method !== method) continue;
      const fixed = pattern.filter((s) => !s.startsWith(":")).length;
      if (!best || fixed > best.fixed) best = { route, params, fixed };
    }
    if (best) return { route: best.route, params: best.params };
    return pathKnown ? "bad_method" : "no_route";
  }
}

function matchSegments(pattern: string[], segments: string[]): Record<string, string> | undefined {
  if (pattern.length !== segments.length) return undefined;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i]!;
    const got = segments[i]!;
    if (want.startsWith(":")) {
      if (got === "") return undefined;
      try {
        params[want.slice(1)] = decodeURIComponent(got);
      } catch {
        return undefined;
      }
    } else if (want !== got) return undefined;
  }
  return params;
}

// Which credentials the request carries, checked against the route's rule.
export function authenticate(route: Route, headers: IncomingHttpHeaders, state: ServiceState): Caller {
  const cookie = headers.cookie;
  const authorization = headers.authorization;
  const bySession = (required: boolean, anyStage = false): Caller => {
    const id = cookieValue(cookie, SESSION_COOKIE);
    const session = id === undefined ? undefined : state.liveSession(id);
    if (!session) {
      if (required) fail(401, "no_session");
      return {};
    }
    if (required && !anyStage && session.stage !== "signed_in") fail(401, "no_session");
    return { session, account: state.account(session.userId) };
  };
  const byBearer = (): Caller => {
    if (authorization === undefined) fail(401, "no_token");
    const match = /^Bearer ([A-Za-z0-9_-]+)$/.exec(authorization);
    if (!match) fail(401, "token_invalid");
    const grant = state.accessGrant(match[1]!);
    if (!grant) fail(401, "token_invalid");
    const device = state.devices.get(grant.deviceId);
    if (!device) fail(401, "token_invalid");
    // A removed device hears "device_revoked" whatever the state of its token.
    if (device.revokedAt !== null) fail(401, "device_revoked");
    if (grant.expired) fail(401, "token_expired");
    device.lastSeenAt = state.clock.now();
    return { device, account: state.account(device.userId) };
  };
  switch (route.auth) {
    case "plain":
      if (cookie !== undefined) fail(400, "unexpected_cookie");
      if (authorization !== undefined) fail(400, "unexpected_authorization");
      return {};
    case "session-optional":
      if (authorization !== undefined) fail(400, "unexpected_authorization");
      return bySession(false);
    case "session":
      if (authorization !== undefined) fail(400, "unexpected_authorization");
      return bySession(true);
    case "bearer":
      if (cookie !== undefined) fail(400, "unexpected_cookie");
      return byBearer();
    case "session-or-bearer":
      if (cookie !== undefined && authorization !== undefined) fail(400, "unexpected_cookie");
      return authorization !== undefined ? byBearer() : bySession(true);
    case "any-session-or-bearer":
      if (cookie !== undefined && authorization !== undefined) fail(400, "unexpected_cookie");
      return authorization !== undefined ? byBearer() : bySession(true, true);
  }
}

// The body must match the route: no body where none is taken, JSON only as application/json.
export function checkBodyKind(route: Route, headers: IncomingHttpHeaders, body: Uint8Array): unknown {
  const type = mediaType(headers["content-type"]);
  const charset = /;\s*charset=([^;\s]+)/i.exec(headers["content-type"] ?? "")?.[1]?.toLowerCase();
  switch (route.body) {
    case "none":
      if (type !== undefined || body.length > 0) fail(400, "unexpected_body");
      return undefined;
    case "bytes":
      if (type !== "application/octet-stream") fail(415, "bad_content_type");
      return undefined;
    case "json": {
      if (type !== "application/json" || (charset !== undefined && charset !== "utf-8")) fail(415, "bad_content_type");
      try {
        // A byte-order mark is kept, so JSON.parse refuses it as any strict parser would.
        return JSON.parse(new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(body));
      } catch {
        return fail(400, "bad_json");
      }
    }
  }
}
