// The realtime channel with a scripted socket, scripted ticket answers and injected timers.
import { describe, expect, it } from "vitest";
import { ApiError } from "./api-error";
import {
  connectRealtime,
  messageKind,
  type RealtimeOptions,
  type RealtimeSocket,
  type RealtimeSocketConstructor,
} from "./realtime";
import { realtimeAddress, reconnectDelay } from "./realtime-backoff";

class FakeSocket implements RealtimeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  binaryType = "blob";
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: { code: number }) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  closedWith: number[] = [];

  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  receive(data: unknown): void {
    this.onmessage?.({ data });
  }

  // The service or the network ends the connection.
  drop(code: number): void {
    this.readyState = 3;
    this.onclose?.({ code });
  }

  close(code?: number): void {
    this.closedWith.push(code ?? 1005);
    this.readyState = 3;
  }
}

interface Timer {
  run: () => void;
  ms: number;
  cleared: boolean;
}

// Everything the channel touches, scripted: ticket answers, timers and random draws.
function harness(overrides: Partial<RealtimeOptions> = {}) {
  FakeSocket.made = [];
  const timers: Timer[] = [];
  const events: string[] = [];
  const stops: string[] = [];
  const ticketBodies: unknown[] = [];
  const answers: (() => Promise<unknown>)[] = [];
  let draws = [0];
  let drawIndex = 0;
  const options: RealtimeOptions = {
    http: {
      post: async (path: string, body?: unknown) => {
        expect(path).toBe("/api/ws/ticket");
        ticketBodies.push(body);
        const next = answers.shift();
        return next ? next() : { ticket: `t${ticketBodies.length}` };
      },
    },
    base: "http://127.0.0.1:8080",
    WebSocket: FakeSocket,
    onEvent: (kind) => events.push(kind),
    onStop: (reason) => stops.push(reason),
    random: () => draws[drawIndex++ % draws.length]!,
    setTimer: (run, ms) => {
      const timer = { run, ms, cleared: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (handle) => {
      (handle as Timer).cleared = true;
    },
    ...overrides,
  };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    options,
    timers,
    events,
    stops,
    ticketBodies,
    answers,
    draw: (values: number[]) => {
      draws = values;
      drawIndex = 0;
    },
    settle,
    socket: () => FakeSocket.made.at(-1)!,
    // Runs the one pending timer and lets the ticket request finish.
    fire: async () => {
      const pending = timers.filter((t) => !t.cleared);
      expect(pending).toHaveLength(1);
      pending[0]!.cleared = true;
      pending[0]!.run();
      await settle();
    },
    pendingDelays: () => timers.filter((t) => !t.cleared).map((t) => t.ms),
  };
}

// The web view's own WebSocket must fit the option as it stands (checked when the pages type-check).
const domSocketFits: typeof WebSocket extends RealtimeSocketConstructor ? true : never = true;

describe("reconnectDelay", () => {
  it.each([
    // attempt, random, delay: d = min(60 000, 1 000 × 2^n); the wait is d/2 + random × d/2.
    [0, 0, 500],
    [0, 0.999999, 1000],
    [1, 0, 1000],
    [1, 0.5, 1500],
    [2, 0.25, 2500],
    [5, 0, 16000],
    [5, 0.999999, 32000],
    [6, 0, 30000],
    [6, 0.999999, 60000],
    [40, 0, 30000],
    [2000, 0.5, 45000],
    [0, 0.0011, 501],
  ])("attempt %i with random %f waits %i ms", (attempt, random, delay) => {
    expect(reconnectDelay(attempt, random)).toBe(delay);
  });
});

describe("realtimeAddress", () => {
  it.each([
    ["http://localhost:8080", "ws://localhost:8080/api/ws?ticket=abc"],
    ["https://sync.example.org", "wss://sync.example.org/api/ws?ticket=abc"],
    ["https://sync.example.org/some/where", "wss://sync.example.org/api/ws?ticket=abc"],
  ])("%s gives %s", (base, address) => {
    expect(realtimeAddress(base, "abc")).toBe(address);
  });

  it("encodes the ticket as a query value", () => {
    expect(realtimeAddress("http://127.0.0.1:1", "a+b/c=&d")).toBe("ws://127.0.0.1:1/api/ws?ticket=a%2Bb%2Fc%3D%26d");
  });
});

describe("messageKind", () => {
  it.each([
    ['{"t":"hello"}', "hello"],
    ['{"t":"policy.changed","x":1}', "policy.changed"],
    ['{"t":5}', undefined],
    ['{"kind":"sync"}', undefined],
    ['["t"]', undefined],
    ["null", undefined],
    ['"sync"', undefined],
    ["not json", undefined],
    [new ArrayBuffer(4), undefined],
    [new TextEncoder().encode('{"t":"sync"}').buffer, undefined],
  ])("%j is %s", (data, kind) => {
    expect(messageKind(data)).toBe(kind);
  });
});

describe("connectRealtime", () => {
  it("asks for a ticket, opens ws: with it, and turns hello into sync", async () => {
    expect(domSocketFits).toBe(true);
    const h = harness({ deviceId: "dev-1" });
    connectRealtime(h.options);
    await h.settle();
    expect(h.ticketBodies).toEqual([{ deviceId: "dev-1" }]);
    expect(h.socket().url).toBe("ws://127.0.0.1:8080/api/ws?ticket=t1");
    expect(h.socket().binaryType).toBe("arraybuffer");
    h.socket().open();
    h.socket().receive('{"t":"hello"}');
    expect(h.events).toEqual(["sync"]);
  });

  it("sends {} without a device id and reports connected only while the socket is open", async () => {
    const h = harness();
    const channel = connectRealtime(h.options);
    expect(channel.connected).toBe(false);
    await h.settle();
    expect(h.ticketBodies).toEqual([{}]);
    expect(channel.connected).toBe(false);
    h.socket().open();
    expect(channel.connected).toBe(true);
    h.socket().drop(1006);
    expect(channel.connected).toBe(false);
    channel.close();
  });

  it("hands every other kind to onEvent, ignores malformed messages, stops on device.revoked", async () => {
    const h = harness();
    connectRealtime(h.options);
    await h.settle();
    const socket = h.socket();
    socket.open();
    for (const data of ['{"t":"sync"}', '{"t":"clip"}', "garbage", new ArrayBuffer(2), '{"t":"policy.changed"}', '{"t":"brand.new"}']) {
      socket.receive(data);
    }
    expect(h.events).toEqual(["sync", "clip", "policy.changed", "brand.new"]);
    socket.receive('{"t":"device.revoked"}');
    expect(h.stops).toEqual(["revoked"]);
    expect(socket.closedWith).toEqual([1000]);
    // The close that follows, and anything later, changes nothing.
    socket.drop(4001);
    socket.receive('{"t":"sync"}');
    expect(h.stops).toEqual(["revoked"]);
    expect(h.events).toHaveLength(4);
    expect(h.pendingDelays()).toEqual([]);
  });

  it("backs off in the exact windows while connections fail, and hello resets them", async () => {
    const h = harness();
    connectRealtime(h.options);
    await h.settle();
    // Random 0 takes the low end of each window, random just below 1 the high end.
    h.draw([0]);
    const low: number[] = [];
    for (let i = 0; i < 8; i++) {
      h.socket().drop(1006);
      low.push(...h.pendingDelays());
      await h.fire();
    }
    expect(low).toEqual([500, 1000, 2000, 4000, 8000, 16000, 30000, 30000]);
    h.socket().open();
    h.socket().receive('{"t":"hello"}');
    h.draw([0.999999]);
    const high: number[] = [];
    for (let i = 0; i < 3; i++) {
      h.socket().drop(1001);
      high.push(...h.pendingDelays());
      await h.fire();
    }
    expect(high).toEqual([1000, 2000, 4000]);
    expect(h.events).toEqual(["sync"]);
  });

  it("closes with 4001 as revoked, without reconnecting", async () => {
    const h = harness();
    connectRealtime(h.options);
    await h.settle();
    h.socket().open();
    h.socket().drop(4001);
    expect(h.stops).toEqual(["revoked"]);
    expect(h.pendingDelays()).toEqual([]);
    expect(FakeSocket.made).toHaveLength(1);
  });

  it.each([
    ["a refused renewal", new ApiError(401, "signed_out"), "signed_out"],
    ["a removed device", new ApiError(401, "device_revoked"), "revoked"],
  ])("stops on a ticket refused with 401 (%s)", async (_, error, reason) => {
    const h = harness();
    h.answers.push(() => Promise.reject(error));
    connectRealtime(h.options);
    await h.settle();
    expect(h.stops).toEqual([reason]);
    expect(FakeSocket.made).toEqual([]);
    expect(h.pendingDelays()).toEqual([]);
  });

  it("backs off on any other ticket failure or an answer without a ticket, without end", async () => {
    const h = harness();
    h.answers.push(
      () => Promise.reject(new ApiError(0, "offline")),
      () => Promise.reject(new ApiError(503, "http_503")),
      () => Promise.resolve(new Uint8Array([60, 104])),
      () => Promise.resolve({ ticket: "" }),
    );
    connectRealtime(h.options);
    await h.settle();
    const delays: number[] = [];
    for (let i = 0; i < 4; i++) {
      delays.push(...h.pendingDelays());
      await h.fire();
    }
    expect(delays).toEqual([500, 1000, 2000, 4000]);
    expect(FakeSocket.made.map((s) => s.url)).toEqual(["ws://127.0.0.1:8080/api/ws?ticket=t5"]);
    expect(h.stops).toEqual([]);
  });

  it("close during a pending back-off cancels the timer and stops once with 'stopped'", async () => {
    const h = harness();
    const channel = connectRealtime(h.options);
    await h.settle();
    h.socket().drop(1006);
    expect(h.pendingDelays()).toEqual([500]);
    channel.close();
    channel.close();
    expect(h.pendingDelays()).toEqual([]);
    expect(h.stops).toEqual(["stopped"]);
  });

  it("close while the ticket request is under way opens no socket", async () => {
    const h = harness();
    let answer: (value: unknown) => void = () => {};
    h.answers.push(() => new Promise((resolve) => (answer = resolve)));
    const channel = connectRealtime(h.options);
    channel.close();
    answer({ ticket: "late" });
    await h.settle();
    expect(FakeSocket.made).toEqual([]);
    expect(h.stops).toEqual(["stopped"]);
  });

  it("ignores the close of a socket that is no longer current", async () => {
    const h = harness();
    const channel = connectRealtime(h.options);
    await h.settle();
    const first = h.socket();
    first.drop(1006);
    await h.fire();
    const second = h.socket();
    second.open();
    first.drop(4001);
    expect(h.stops).toEqual([]);
    expect(channel.connected).toBe(true);
    channel.close();
    expect(second.closedWith).toEqual([1000]);
  });

  it("a throwing event handler does not break the channel", async () => {
    const h = harness();
    const seen: string[] = [];
    connectRealtime({
      ...h.options,
      onEvent: (kind) => {
        seen.push(kind);
        if (kind === "sync") throw new Error("handler failed");
        return Promise.reject(new Error("async handler failed"));
      },
    });
    await h.settle();
    h.socket().open();
    h.socket().receive('{"t":"hello"}');
    h.socket().receive('{"t":"clip"}');
    await h.settle();
    expect(seen).toEqual(["sync", "clip"]);
  });
});
