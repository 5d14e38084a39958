// What a route module declares: method, path pattern, which credentials the call must carry and
// what body it takes. The router enforces all of that before a handler runs.
import type { IncomingHttpHeaders, IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import type { Clock } from "./clock";
import type { Account, Device, ServiceState, Session } from "./state";

export type HttpMethod = "GET" | "POST" | "PUT" | "DELETE";

// plain: neither cookie nor bearer token. session-optional: a cookie may come, no bearer.
// session: a signed-in cookie session. bearer: an access token and no cookie.
// session-or-bearer: exactly one of the two. any-session-or-bearer: the same, but the session may
// still be at the password step (logout ends such a session too).
export type AuthKind = "plain" | "session-optional" | "session" | "bearer" | "session-or-bearer" | "any-session-or-bearer";

export type BodyKind = "none" | "json" | "bytes";

export interface Caller {
  session?: Session;
  device?: Device;
  account?: Account;
}

export interface RouteContext {
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  json: unknown;
  bytes: Uint8Array;
  caller: Caller;
  state: ServiceState;
  clock: Clock;
  setCookie(value: string): void;
}

export type Reply =
  | { status: number; json: unknown }
  | { status: number; bytes: Uint8Array; contentType?: string }
  | { status: number };

// What an upgrade handler gets: the request that asked to switch protocols and its socket. The
// handler either takes the socket over or fails with a service error, which is answered over HTTP.
export interface UpgradeContext {
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  state: ServiceState;
  clock: Clock;
  request: IncomingMessage;
  socket: Duplex;
  head: Buffer;
}

export interface Route {
  method: HttpMethod;
  // Segments starting with ":" match one non-empty path segment, e.g. "/api/devices/:id/tokens".
  pattern: string;
  auth: AuthKind;
  body: BodyKind;
  // Largest body accepted, in bytes (default 64 KiB).
  maxBody?: number;
  handle(ctx: RouteContext): Promise<Reply> | Reply;
  // For a WebSocket endpoint: takes the request when it asks to upgrade.
  upgrade?(ctx: UpgradeContext): Promise<void> | void;
}

export type RouteModule = (state: ServiceState) => Route[];

export function routeName(route: Pick<Route, "method" | "pattern">): string {
  return `${route.method} ${route.pattern}`;
}

export const ok = (json: unknown): Reply => ({ status: 200, json });
export const done = (): Reply => ({ status: 204 });
