import { describe, expect, it, vi } from "vitest";
import type { CoreAnswer } from "../message";
import { createCallCore, CoreCallError } from "./call-core";
import { createLockListeners, createLockWatcher, readLockState, type LockReading } from "./lock-watcher";

// A core whose status and units answers a test sets between readings.
function scriptedCore() {
  const core = {
    state: "unlocked",
    units: [] as { id: string; closed: boolean }[],
    failStatus: false,
    failUnits: false,
    handled: [] as unknown[],
    answers: new Map<string, CoreAnswer>(),
    async handle(message: unknown): Promise<CoreAnswer> {
      core.handled.push(message);
      const type = (message as { type: string }).type;
      if (type === "status") return core.failStatus ? { ok: false, error: { status: 503, code: "offline" } } : { ok: true, value: { state: core.state } };
      if (type === "units") return core.failUnits ? { ok: false, error: { status: 423, code: "locked" } } : { ok: true, value: core.units };
      return core.answers.get(type) ?? { ok: false, error: { status: 400, code: "bad_request" } };
    },
  };
  return core;
}

function reading(state: string, closed: string[] = []): LockReading {
  return { state, closed };
}

describe("readLockState", () => {
  it("sorts the closed unit ids by character code and leaves them out unless unlocked", async () => {
    const core = scriptedCore();
    core.units = [
      { id: "b", closed: true },
      { id: "B", closed: true },
      { id: "a", closed: false },
      { id: "_", closed: true },
    ];
    expect(await readLockState(core)).toEqual(reading("unlocked", ["B", "_", "b"]));
    core.state = "locked";
    expect(await readLockState(core)).toEqual(reading("locked"));
    expect(core.handled.filter((m) => (m as { type: string }).type === "units")).toHaveLength(1);
  });

  it.each([["status" as const], ["units" as const]])("gives none when %s fails", async (which) => {
    const core = scriptedCore();
    if (which === "status") core.failStatus = true;
    else core.failUnits = true;
    expect(await readLockState(core)).toBeUndefined();
  });
});

describe("the lock watcher", () => {
  const transitions: { name: string; before: LockReading; after: LockReading; called: boolean }[] = [
    { name: "unlocked to locked", before: reading("unlocked"), after: reading("locked"), called: true },
    { name: "unlocked to signed_out", before: reading("unlocked"), after: reading("signed_out"), called: true },
    { name: "a newly closed unit", before: reading("unlocked", ["a"]), after: reading("unlocked", ["a", "b"]), called: true },
    { name: "fewer closed units", before: reading("unlocked", ["a", "b"]), after: reading("unlocked", ["a"]), called: false },
    { name: "the same closed units", before: reading("unlocked", ["a"]), after: reading("unlocked", ["a"]), called: false },
    { name: "locked to unlocked", before: reading("locked"), after: reading("unlocked", ["a"]), called: false },
    { name: "signed_out to code", before: reading("signed_out"), after: reading("code"), called: false },
    { name: "code to locked", before: reading("code"), after: reading("locked"), called: false },
    { name: "locked to signed_out", before: reading("locked"), after: reading("signed_out"), called: false },
  ];

  function place(core: ReturnType<typeof scriptedCore>, r: LockReading) {
    core.state = r.state;
    core.units = r.closed.map((id) => ({ id, closed: true }));
  }

  it.each(transitions)("$name: listeners called = $called", async ({ before, after, called }) => {
    const core = scriptedCore();
    const onChange = vi.fn();
    const watcher = createLockWatcher(core, onChange);
    place(core, before);
    await watcher.tick();
    place(core, after);
    await watcher.tick();
    expect(onChange).toHaveBeenCalledTimes(called ? 1 : 0);
    // The next tick with nothing changed calls nobody.
    await watcher.tick();
    expect(onChange).toHaveBeenCalledTimes(called ? 1 : 0);
  });

  it("only remembers on the first tick", async () => {
    const core = scriptedCore();
    const onChange = vi.fn();
    const watcher = createLockWatcher(core, onChange);
    core.state = "locked";
    await watcher.tick();
    expect(onChange).not.toHaveBeenCalled();
  });

  it("keeps the remembered reading when status fails, so the listeners never run", async () => {
    const core = scriptedCore();
    const onChange = vi.fn();
    const watcher = createLockWatcher(core, onChange);
    await watcher.tick();
    core.failStatus = true;
    core.state = "locked";
    await watcher.tick();
    await watcher.settle();
    expect(onChange).not.toHaveBeenCalled();
    core.failStatus = false;
    await watcher.tick();
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("a unit that closes and opens again between two ticks causes no call", async () => {
    const core = scriptedCore();
    const onChange = vi.fn();
    const watcher = createLockWatcher(core, onChange);
    core.units = [{ id: "u", closed: false }];
    await watcher.tick();
    core.units = [{ id: "u", closed: true }];
    core.units = [{ id: "u", closed: false }];
    await watcher.tick();
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("callCore", () => {
  it("answers the value and sends the type with the arguments", async () => {
    const core = scriptedCore();
    core.answers.set("item", { ok: true, value: { id: "i1" } });
    const callCore = createCallCore(core, createLockWatcher(core, () => undefined));
    expect(await callCore("item", { id: "i1", type: "forged" })).toEqual({ id: "i1" });
    expect(core.handled).toEqual([{ id: "i1", type: "item" }]);
  });

  it("fails with the status and code, the message the two joined by a blank", async () => {
    const core = scriptedCore();
    const callCore = createCallCore(core, createLockWatcher(core, () => undefined));
    const error = await callCore("noSuchType").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CoreCallError);
    expect(error).toMatchObject({ status: 400, code: "bad_request", message: "400 bad_request" });
  });

  it("settles the watcher after a lock-changing message, failed or not, so the next tick is quiet", async () => {
    const core = scriptedCore();
    const onChange = vi.fn();
    const watcher = createLockWatcher(core, onChange);
    const callCore = createCallCore(core, watcher);
    core.units = [{ id: "u", closed: false }];
    await watcher.tick();
    core.answers.set("closeUnit", { ok: true, value: null });
    await callCore("closeUnit", { id: "u" });
    core.units = [{ id: "u", closed: true }];
    // closeUnit settled before the unit reads as closed here; settle again through a failed unlock.
    core.answers.set("unlock", { ok: false, error: { status: 401, code: "bad_password" } });
    await expect(callCore("unlock", { password: "x" })).rejects.toMatchObject({ code: "bad_password" });
    await watcher.tick();
    expect(onChange).not.toHaveBeenCalled();
    const statusReads = core.handled.filter((m) => (m as { type: string }).type === "status").length;
    expect(statusReads).toBe(4);
  });

  it("does not settle after other messages, and a failing settle is ignored", async () => {
    const core = scriptedCore();
    const settle = vi.fn(async () => {
      throw new Error("reading failed");
    });
    const callCore = createCallCore(core, { settle, tick: async () => undefined });
    core.answers.set("lock", { ok: true, value: { state: "locked" } });
    core.answers.set("list", { ok: true, value: [] });
    expect(await callCore("lock")).toEqual({ state: "locked" });
    await callCore("list");
    expect(settle).toHaveBeenCalledTimes(1);
  });
});

describe("lock-change listeners", () => {
  it("holds a listener once, calls in order, removes by the answered operation", () => {
    const listeners = createLockListeners();
    const order: string[] = [];
    const a = () => order.push("a");
    const b = () => order.push("b");
    listeners.onLockChange(a);
    const stopB = listeners.onLockChange(b);
    listeners.onLockChange(a);
    listeners.callAll();
    stopB();
    listeners.callAll();
    expect(order).toEqual(["a", "b", "a"]);
  });
});
