import { afterEach, describe, expect, it, vi } from "vitest";
import type { CoreAnswer } from "../message";
import { quickFilter, quickItemView } from "./quick-filter";
import { registerWindowHandlers, type HandledCore } from "./window-handlers";

// The main window's side of the bridge: events a test sends in, emits and commands it records.
function fakeBridge() {
  const handlers = new Map<string, (event: { payload: unknown }) => void>();
  const bridge = {
    emitted: [] as { target: string; event: string; payload: unknown }[],
    commands: [] as { command: string; args: Record<string, unknown> }[],
    failNativeAnswer: false,
    events: {
      listen(event: string, handler: (event: { payload: unknown }) => void) {
        handlers.set(event, handler);
        return () => handlers.delete(event);
      },
      async emitTo(target: string, event: string, payload: unknown) {
        bridge.emitted.push({ target, event, payload: JSON.parse(JSON.stringify(payload)) });
      },
    },
    async invoke(command: string, args: Record<string, unknown>) {
      bridge.commands.push({ command, args });
      if (bridge.failNativeAnswer) throw new Error("unknown id");
      return null;
    },
    send(event: string, payload: unknown) {
      handlers.get(event)?.({ payload });
    },
  };
  return bridge;
}

function setUp(core: HandledCore, nativeDeadlineMs = 9_000) {
  const bridge = fakeBridge();
  const steps: string[] = [];
  registerWindowHandlers({
    core,
    events: bridge.events as never,
    invoke: (command, args) => bridge.invoke(command, args),
    settle: async () => void steps.push("settle"),
    lockChanged: () => void steps.push("listeners"),
    nativeDeadlineMs,
  });
  return { bridge, steps };
}

const detail = {
  id: "i1",
  title: "Bank",
  type: "login",
  fillOnly: false,
  username: "anna@example.org",
  password: "correct horse",
  uris: ["https://bank.example"],
  totp: true,
  notes: "PIN 1234",
  fields: [
    { field: "password", label: "Password", secret: true },
    { field: "username", label: "Username", secret: false },
  ],
  passkeys: [{ rpId: "bank.example", userName: "anna", createdAt: 1 }],
};

function coreAnswering(answers: Record<string, CoreAnswer>, extra: Partial<HandledCore> = {}) {
  const seen: unknown[] = [];
  const core: HandledCore = {
    async handle(message) {
      seen.push(message);
      const type = (message as { type: string }).type;
      return answers[type] ?? { ok: false, error: { status: 400, code: "bad_request" } };
    },
    ...extra,
  };
  return { core, seen };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  vi.useRealTimers();
});

describe("quickFilter", () => {
  it.each([
    [{ type: "status" }, true],
    [{ type: "list", query: "ba" }, true],
    [{ type: "item", id: "x" }, true],
    [{ type: "copy", id: "x", field: "password" }, true],
    [{ type: "typeIn", id: "x", field: "password" }, true],
    [{ type: "signOut" }, false],
    [{ type: "lock" }, false],
    [{ type: "toString" }, false],
    [{}, false],
    [null, false],
    [undefined, false],
    ["status", false],
  ])("%j passes: %s", (msg, passes) => {
    expect(quickFilter(msg)).toEqual(passes ? msg : { type: "not_for_quick" });
  });
});

describe('"quick-ask"', () => {
  it("answers a refused type 400 without the core's handler, with the request's id", async () => {
    const signOut = vi.fn();
    const { core, seen } = coreAnswering({ signOut: { ok: true, value: null } }, {});
    const { bridge, steps } = setUp({ ...core, signOut } as HandledCore);
    bridge.send("quick-ask", { id: 3, msg: { type: "signOut" } });
    bridge.send("quick-ask", { id: 4 });
    await flush();
    expect(seen).toEqual([{ type: "not_for_quick" }, { type: "not_for_quick" }]);
    expect(bridge.emitted).toEqual([
      { target: "quick", event: "quick-answer", payload: { id: 3, r: { ok: false, error: { status: 400, code: "bad_request" } } } },
      { target: "quick", event: "quick-answer", payload: { id: 4, r: { ok: false, error: { status: 400, code: "bad_request" } } } },
    ]);
    expect(signOut).not.toHaveBeenCalled();
    expect(steps).toEqual([]);
  });

  it("sends an item's field names to the quick window, never its values", async () => {
    const { core } = coreAnswering({ item: { ok: true, value: detail } });
    const { bridge } = setUp(core);
    bridge.send("quick-ask", { id: 1, msg: { type: "item", id: "i1" } });
    await flush();
    const sent = JSON.stringify(bridge.emitted);
    for (const secret of ["correct horse", "anna@example.org", "PIN 1234", "bank.example"]) expect(sent).not.toContain(secret);
    expect(bridge.emitted[0]?.payload).toEqual({ id: 1, r: { ok: true, value: quickItemView(detail) } });
    expect((quickItemView(detail) as { fields: unknown }).fields).toEqual(detail.fields);
  });

  it("passes other answers on exactly as the core gave them", async () => {
    const rows = { matches: [], items: [{ id: "i1", title: "Bank", username: "anna" }], online: true };
    const { core } = coreAnswering({ list: { ok: true, value: rows }, copy: { ok: false, error: { status: 423, code: "locked" } } });
    const { bridge } = setUp(core);
    bridge.send("quick-ask", { id: 1, msg: { type: "list", query: "ba" } });
    bridge.send("quick-ask", { id: 2, msg: { type: "copy", id: "i1", field: "password" } });
    await flush();
    expect(bridge.emitted.map((e) => e.payload)).toEqual([
      { id: 1, r: { ok: true, value: rows } },
      { id: 2, r: { ok: false, error: { status: 423, code: "locked" } } },
    ]);
  });
});

describe('"native-ask"', () => {
  const request = { type: "unlock", server: "https://s", userId: "u", publicKey: "k" };
  const sealed = { ok: true, sealed: { c: "x" } };
  const cases: { name: string; unlockForExtension?: HandledCore["unlockForExtension"]; answer: unknown }[] = [
    { name: "the core's answer, unchanged", unlockForExtension: async () => sealed, answer: sealed },
    { name: "the core's refusal, unchanged", unlockForExtension: async () => ({ ok: false, error: "off" }), answer: { ok: false, error: "off" } },
    { name: "a rejected call", unlockForExtension: async () => Promise.reject(new Error("store")), answer: { ok: false, error: "locked" } },
    {
      name: "a call that throws at once",
      unlockForExtension: () => {
        throw new Error("sync");
      },
      answer: { ok: false, error: "locked" },
    },
    { name: "a core without the operation", answer: { ok: false, error: "locked" } },
  ];
  it.each(cases)("answers $name", async ({ unlockForExtension, answer }) => {
    const { core } = coreAnswering({}, unlockForExtension ? { unlockForExtension } : {});
    const { bridge, steps } = setUp(core);
    bridge.send("native-ask", { id: 7, msg: request });
    await flush();
    expect(bridge.commands).toEqual([{ command: "native_answer", args: { id: 7, answer } }]);
    expect(steps).toEqual([]);
  });

  it("answers locked once at the deadline when the core never settles, and not again later", async () => {
    vi.useFakeTimers();
    let late: (value: unknown) => void = () => undefined;
    const { core } = coreAnswering({}, { unlockForExtension: () => new Promise((resolve) => (late = resolve)) });
    const { bridge } = setUp(core, 9_000);
    bridge.send("native-ask", { id: 8, msg: request });
    await vi.advanceTimersByTimeAsync(8_999);
    expect(bridge.commands).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.commands).toEqual([{ command: "native_answer", args: { id: 8, answer: { ok: false, error: "locked" } } }]);
    late(sealed);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(bridge.commands).toHaveLength(1);
  });

  it("leaves out a missing id, and a failing native_answer stays quiet", async () => {
    const { core } = coreAnswering({}, { unlockForExtension: async () => sealed });
    const { bridge } = setUp(core);
    bridge.failNativeAnswer = true;
    bridge.send("native-ask", { msg: request });
    await flush();
    expect(bridge.commands).toEqual([{ command: "native_answer", args: { answer: sealed } }]);
  });
});

describe('"tray-lock"', () => {
  it("locks, then settles the watcher, then calls the listeners, also when the lock fails", async () => {
    for (const lock of [async () => ({ state: "locked" }), async () => Promise.reject(new Error("x"))]) {
      const { core } = coreAnswering({});
      const order: string[] = [];
      const { bridge, steps } = setUp({
        ...core,
        lock: async () => {
          order.push("lock");
          return lock();
        },
      });
      bridge.send("tray-lock", null);
      await flush();
      expect([...order, ...steps]).toEqual(["lock", "settle", "listeners"]);
    }
  });
});
