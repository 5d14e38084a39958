// The stand-in sync service: node:http on loopback, routes from modules, a request log, faults
// per route and the canary scan over everything it received.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import type { Duplex } from "node:stream";
import { setTimeout as sleep } from "node:timers/promises";
import { CanaryScanner, type CanaryFinding } from "./canary";
import { systemClock, type Clock } from "./clock";
import { ServiceError } from "./errors";
import { Faults, type Fault } from "./faults";
import { BodyTooLarge, readBody, refuseUpgrade, writeHtml, writeReply } from "./http-io";
import { DEFAULT_MODULES } from "./modules";
import { RequestLog, type LoggedRequest } from "./request-log";
import { routeName, type Reply, type RouteModule } from "./route";
import { Router, authenticate, checkBodyKind } from "./router";
import { DEFAULT_LIFETIMES, ServiceState, type Lifetimes } from "./state";

export interface StandInOptions {
  clock?: Clock;
  lifetimes?: Partial<Lifetimes>;
  modules?: readonly RouteModule[];
  port?: number;
}

export interface StandIn {
  origin: string;
  port: number;
  state: ServiceState;
  log: RequestLog;
  faults: Faults;
  canaries: CanaryScanner;
  // The listening server, for modules that serve more than HTTP routes (a WebSocket upgrade).
  httpServer: Server;
  routeNames(): ReadonlySet<string>;
  scanCanaries(): CanaryFinding[];
  // Requests whose handler threw something other than a service error: a fault of the stand-in.
  internalErrors(): LoggedRequest[];
  close(): Promise<void>;
}

const DEFAULT_MAX_BODY = 64 * 1024;

export async function startStandIn(options: StandInOptions = {}): Promise<StandIn> {
  const clock = options.clock ?? systemClock;
  const state = new ServiceState(clock, { ...DEFAULT_LIFETIMES, ...options.lifetimes });
  const router = new Router();
  for (const module of options.modules ?? DEFAULT_MODULES) router.add(module(state));
  const names = router.names();
  const log = new RequestLog();
  const faults = new Faults(() => names);
  const canaries = new CanaryScanner();
  const sockets = new Set<Socket>();

  // Every request, plain or upgrade, is matched to its route and logged before anything else.
  const receive = (request: IncomingMessage) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    const match = router.match(request.method ?? "", url.pathname);
    const route = typeof match === "object" ? match.route : undefined;
    const entry = log.add({
      at: clock.now(),
      method: request.method ?? "",
      url: request.url ?? "",
      route: route && routeName(route),
      headers: { ...request.headers },
      body: new Uint8Array(),
      status: "pending",
    });
    return { url, match, route, entry };
  };

  const serve = async (request: IncomingMessage, response: ServerResponse): Promise<void> => {
    const { url, match, route, entry } = receive(request);
    const cookies: string[] = [];
    const answer = (reply: Reply): void => {
      entry.status = reply.status;
      writeReply(response, reply, cookies);
    };
    const answerError = (error: ServiceError): void =>
      answer({ status: error.status, json: { error: error.code, ...error.extra } });
    try {
      try {
        entry.body = await readBody(request, route?.maxBody ?? DEFAULT_MAX_BODY);
      } catch (error) {
        if (error instanceof BodyTooLarge) throw new ServiceError(413, "too_large");
        throw error;
      }
      if (match === "no_route") throw new ServiceError(404, "not_found");
      if (match === "bad_method") throw new ServiceError(405, "method_not_allowed");
      const taken = faults.take(routeName(match.route));
      if (taken) {
        const handled = await applyFault(taken.fault, taken.gate, response, entry);
        if (handled) return;
      }
      const caller = authenticate(match.route, request.headers, state);
      const json = checkBodyKind(match.route, request.headers, entry.body);
      const reply = await match.route.handle({
        params: match.params,
        query: url.searchParams,
        headers: request.headers,
        json,
        bytes: entry.body,
        caller,
        state,
        clock,
        setCookie: (value) => cookies.push(value),
      });
      answer(reply);
    } catch (error) {
      if (error instanceof ServiceError) return answerError(error);
      entry.error = error instanceof Error ? (error.stack ?? error.message) : String(error);
      answer({ status: 500, json: { error: "internal" } });
    }
  };

  // A request to switch protocols: logged and subject to faults like any other, then handed to the
  // route's upgrade handler, which takes the socket over or fails with a service error.
  const upgrade = async (request: IncomingMessage, socket: Duplex, head: Buffer): Promise<void> => {
    const { url, match, route, entry } = receive(request);
    socket.on("error", () => {});
    const refuse = (status: number, code: string, extra: Record<string, unknown> = {}): void => {
      entry.status = status;
      refuseUpgrade(socket, status, { json: { error: code, ...extra } });
    };
    try {
      if (match === "no_route" || match === "bad_method" || !match.route.upgrade) return refuse(404, "not_found");
      const taken = faults.take(routeName(match.route));
      if (taken) {
        const fault = taken.fault;
        if (fault.kind === "drop") {
          entry.status = "dropped";
          socket.destroy();
          return;
        }
        if (fault.kind === "status") {
          entry.status = fault.status;
          if (fault.html !== undefined) refuseUpgrade(socket, fault.status, { html: fault.html });
          else refuseUpgrade(socket, fault.status, { json: fault.json ?? {} });
          return;
        }
        if (fault.kind === "html200") {
          entry.status = 200;
          refuseUpgrade(socket, 200, { html: fault.html });
          return;
        }
        if (fault.kind === "delay") await sleep(fault.ms);
        if (fault.kind === "hang") await taken.gate?.hold();
      }
      await match.route.upgrade({
        params: match.params,
        query: url.searchParams,
        headers: request.headers,
        state,
        clock,
        request,
        socket,
        head,
      });
      entry.status = 101;
    } catch (error) {
      if (error instanceof ServiceError) return refuse(error.status, error.code, error.extra);
      entry.error = error instanceof Error ? (error.stack ?? error.message) : String(error);
      refuse(500, "internal");
    }
  };

  const server = createServer((request, response) => void serve(request, response));
  // Node's 5 s default lets a client that was busy (a test process starved of CPU, a large chunk
  // being encrypted on the same event loop) reuse a connection the server is just closing, which
  // then fails as if the service were offline.
  server.keepAliveTimeout = 60_000;
  server.on("upgrade", (request: IncomingMessage, socket: Duplex, head: Buffer) => void upgrade(request, socket, head));
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, "127.0.0.1", () => resolve());
  });
  const port = (server.address() as AddressInfo).port;

  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    state,
    log,
    faults,
    canaries,
    httpServer: server,
    routeNames: () => names,
    scanCanaries: () => canaries.scan(log.entries),
    internalErrors: () => log.entries.filter((e) => e.error !== undefined),
    close: async () => {
      faults.releaseAll();
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

// Answers true when the fault answered (or dropped) the request itself.
async function applyFault(
  fault: Fault,
  gate: { hold(): Promise<void> } | undefined,
  response: ServerResponse,
  entry: LoggedRequest,
): Promise<boolean> {
  switch (fault.kind) {
    case "drop":
      entry.status = "dropped";
      response.socket?.destroy();
      return true;
    case "delay":
      await sleep(fault.ms);
      return false;
    case "hang":
      await gate?.hold();
      return false;
    case "html200":
      entry.status = 200;
      writeHtml(response, 200, fault.html);
      return true;
    case "status":
      entry.status = fault.status;
      if (fault.html !== undefined) writeHtml(response, fault.status, fault.html);
      else if (fault.json !== undefined) writeReply(response, { status: fault.status, json: fault.json }, []);
      else writeReply(response, { status: fault.status }, []);
      return true;
  }
}
