import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../../tests/support/deferred";
import { createInFlight, type InFlight } from "./in-flight";
import { createReplaceAfterLock, type ReplaceOutcome } from "./replace-after-lock";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

interface Rig {
  inFlight: InFlight;
  locked: { value: boolean };
  replaced: number[];
  answer: { value: unknown };
}

function rig(): Rig & { replacement: ReturnType<typeof createReplaceAfterLock> } {
  const inFlight = createInFlight();
  const locked = { value: true };
  const replaced: number[] = [];
  const answer: { value: unknown } = { value: true };
  const replacement = createReplaceAfterLock({
    inFlight,
    quietMs: 250,
    limitMs: 10_000,
    stillLocked: async () => locked.value,
    replace: async () => {
      replaced.push(Date.now());
      if (answer.value instanceof Error) throw answer.value;
      return answer.value;
    },
  });
  return { inFlight, locked, replaced, answer, replacement };
}

async function outcome(r: ReturnType<typeof rig>): Promise<ReplaceOutcome> {
  const running = r.replacement.running();
  if (!running) throw new Error("no wait under way");
  let settled: ReplaceOutcome | undefined;
  void running.then((value) => (settled = value));
  for (let i = 0; i < 2_000 && settled === undefined; i++) await vi.advanceTimersByTimeAsync(10);
  if (settled === undefined) throw new Error("the wait never settled");
  return settled;
}

describe("createReplaceAfterLock", () => {
  it("asks the shell once the page is quiet and still locked", async () => {
    const r = rig();
    const lockedAt = Date.now();
    r.replacement.afterLock();
    expect(await outcome(r)).toBe("replaced");
    expect(r.replaced).toHaveLength(1);
    expect(r.replaced[0]! - lockedAt).toBeGreaterThanOrEqual(250);
    expect(r.replacement.running()).toBeNull();
  });

  it("lets a save under way at the lock finish first, and one started meanwhile too", async () => {
    const r = rig();
    const save = deferred();
    let saveEnded = 0;
    void r.inFlight.track(() => save.promise.then(() => (saveEnded = Date.now())));
    r.replacement.afterLock();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(r.replaced).toEqual([]);
    // The save's write to the cache starts as its request ends.
    const write = deferred();
    let writeEnded = 0;
    void r.inFlight.track(() => write.promise.then(() => (writeEnded = Date.now())));
    save.resolve();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.replaced).toEqual([]);
    write.resolve();
    expect(await outcome(r)).toBe("replaced");
    expect(saveEnded).toBeGreaterThan(0);
    expect(r.replaced[0]! - writeEnded).toBeGreaterThanOrEqual(250);
  });

  it.each([
    { name: "the session was opened again meanwhile", setup: (r: Rig) => void (r.locked.value = false), expected: "unlocked again", asked: 0 },
    { name: "the shell keeps the process (test build under the driver)", setup: (r: Rig) => void (r.answer.value = false), expected: "kept", asked: 1 },
    { name: "the shell refuses", setup: (r: Rig) => void (r.answer.value = new Error("not allowed")), expected: "refused", asked: 1 },
    {
      name: "an upload outlasts the limit (it is never cut short)",
      setup: (r: Rig) => void r.inFlight.track(() => new Promise(() => undefined)),
      expected: "still busy",
      asked: 0,
    },
  ])("does not replace when $name", async ({ setup, expected, asked }) => {
    const r = rig();
    setup(r);
    r.replacement.afterLock();
    expect(await outcome(r)).toBe(expected);
    expect(r.replaced).toHaveLength(asked);
  });

  it("makes one request for locks that come while it waits, and waits again after a finished one", async () => {
    const r = rig();
    r.replacement.afterLock();
    const first = r.replacement.running();
    r.replacement.afterLock();
    expect(r.replacement.running()).toBe(first);
    expect(await outcome(r)).toBe("replaced");
    r.replacement.afterLock();
    expect(await outcome(r)).toBe("replaced");
    expect(r.replaced).toHaveLength(2);
  });

  it("waits for a work that started while the lock state was read", async () => {
    const inFlight = createInFlight();
    const late = deferred();
    let reads = 0;
    const replaced: number[] = [];
    const replacement = createReplaceAfterLock({
      inFlight,
      quietMs: 250,
      stillLocked: async () => {
        // The quick window asks something just as the state is read.
        if (reads++ === 0) void inFlight.track(() => late.promise);
        return true;
      },
      replace: async () => replaced.push(Date.now()),
    });
    replacement.afterLock();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(replaced).toEqual([]);
    late.resolve();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(replaced).toHaveLength(1);
    expect(reads).toBe(2);
  });
});
