// The realtime channel: a WebSocket to the sync service, opened with a one-time ticket, that names
// what changed elsewhere. It reconnects with a randomised exponential back-off until a "hello"
// resets it, and stops for good when the device is removed or the session is refused.
import { ApiError } from "./api-error";
import type { HttpClient } from "./http-client";
import { REALTIME_MAX_DELAY_MS, REALTIME_MIN_DELAY_MS, realtimeAddress, reconnectDelay } from "./realtime-backoff";

// Handler slots are compared with method (bivariant) rules, so sockets whose own event types are
// richer (the DOM's MessageEvent and CloseEvent, those of the `ws` package) fit.
type Handler<E> = { bivariant(event: E): void }["bivariant"];

/** What the channel needs of a WebSocket: the web view's own, or the `ws` package's on Node. */
export interface RealtimeSocket {
  readonly readyState: number;
  binaryType?: string;
  onopen: Handler<unknown> | null;
  onmessage: Handler<{ data: unknown }> | null;
  onclose: Handler<{ code: number }> | null;
  onerror: Handler<unknown> | null;
  close(code?: number, reason?: string): void;
}

export type RealtimeSocketConstructor = new (url: string) => RealtimeSocket;

export type RealtimeStopReason = "revoked" | "signed_out" | "stopped";

export type TimerHandle = unknown;

export interface RealtimeOptions {
  http: Pick<HttpClient, "post">;
  base: string;
  deviceId?: string | null;
  WebSocket: RealtimeSocketConstructor;
  onEvent: (kind: string) => unknown;
  onStop?: (reason: RealtimeStopReason) => unknown;
  minDelayMs?: number;
  maxDelayMs?: number;
  random?: () => number;
  setTimer?: (run: () => void, ms: number) => TimerHandle;
  clearTimer?: (handle: TimerHandle) => void;
}

export interface RealtimeChannel {
  close(): void;
  readonly connected: boolean;
}

const OPEN = 1;
const NORMAL_CLOSURE = 1000;
/** The service closes with this code when the device has been removed. */
export const REVOKED_CLOSE_CODE = 4001;

/** The message kind `t` of a service message, or undefined for anything malformed. */
export function messageKind(data: unknown): string | undefined {
  const text = typeof data === "string" ? data : String(data);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
  const kind = Object.hasOwn(value, "t") ? (value as { t: unknown }).t : undefined;
  return typeof kind === "string" ? kind : undefined;
}

function ticketOf(answer: unknown): string | undefined {
  if (typeof answer !== "object" || answer === null || !Object.hasOwn(answer, "ticket")) return undefined;
  const ticket = (answer as { ticket: unknown }).ticket;
  return typeof ticket === "string" && ticket !== "" ? ticket : undefined;
}

// A handler's failure (thrown or as a rejected promise) must not break the channel.
function callQuietly(run: () => unknown): void {
  try {
    const result = run();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    // Ignored: the channel goes on.
  }
}

export function connectRealtime(options: RealtimeOptions): RealtimeChannel {
  const minDelayMs = options.minDelayMs ?? REALTIME_MIN_DELAY_MS;
  const maxDelayMs = options.maxDelayMs ?? REALTIME_MAX_DELAY_MS;
  const random = options.random ?? Math.random;
  const setTimer = options.setTimer ?? ((run: () => void, ms: number) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle: TimerHandle) => clearTimeout(handle as ReturnType<typeof setTimeout>));

  let socket: RealtimeSocket | undefined;
  let timer: { handle: TimerHandle } | undefined;
  let attempt = 0;
  let stopped = false;

  const stop = (reason: RealtimeStopReason): void => {
    if (stopped) return;
    stopped = true;
    if (timer) {
      clearTimer(timer.handle);
      timer = undefined;
    }
    const current = socket;
    socket = undefined;
    if (current) {
      try {
        current.close(NORMAL_CLOSURE);
      } catch {
        // A socket that cannot be closed is dropped all the same.
      }
    }
    if (options.onStop) callQuietly(() => options.onStop!(reason));
  };

  const scheduleReconnect = (): void => {
    if (stopped || timer) return;
    const delay = reconnectDelay(attempt, random(), minDelayMs, maxDelayMs);
    attempt += 1;
    const pending = {
      handle: setTimer(() => {
        if (timer !== pending) return;
        timer = undefined;
        void connect();
      }, delay),
    };
    timer = pending;
  };

  const onMessage = (data: unknown): void => {
    const kind = messageKind(data);
    if (kind === undefined) return;
    if (kind === "hello") {
      attempt = 0;
      callQuietly(() => options.onEvent("sync"));
    } else if (kind === "device.revoked") {
      stop("revoked");
    } else {
      callQuietly(() => options.onEvent(kind));
    }
  };

  const open = (ticket: string): void => {
    const opened = new options.WebSocket(realtimeAddress(options.base, ticket));
    // Binary frames are never read as text: they reach the parser as "[object ArrayBuffer]".
    if ("binaryType" in opened) opened.binaryType = "arraybuffer";
    socket = opened;
    opened.onmessage = (event) => {
      if (socket === opened && !stopped) onMessage(event.data);
    };
    opened.onclose = (event) => {
      if (socket !== opened) return;
      socket = undefined;
      if (event.code === REVOKED_CLOSE_CODE) stop("revoked");
      else scheduleReconnect();
    };
    // The close event that follows an error decides what happens.
    opened.onerror = () => {};
  };

  const connect = async (): Promise<void> => {
    if (stopped) return;
    let ticket: string | undefined;
    try {
      const body = options.deviceId ? { deviceId: options.deviceId } : {};
      ticket = ticketOf(await options.http.post("/api/ws/ticket", body));
    } catch (error) {
      if (error instanceof ApiError && error.status === 401) {
        // A refused renewal is "signed_out"; a removed device says so and is told apart.
        stop(error.code === "device_revoked" ? "revoked" : "signed_out");
      } else scheduleReconnect();
      return;
    }
    if (stopped) return;
    // An answer without a ticket (a proxy's page, say) is as good as no answer.
    if (ticket === undefined) {
      scheduleReconnect();
      return;
    }
    try {
      open(ticket);
    } catch {
      // A constructor that refuses the address: try again later like any failed connection.
      socket = undefined;
      scheduleReconnect();
    }
  };

  void connect();

  return {
    close: () => stop("stopped"),
    get connected() {
      return socket !== undefined && socket.readyState === OPEN;
    },
  };
}
