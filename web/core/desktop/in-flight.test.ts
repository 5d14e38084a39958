import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../../tests/support/deferred";
import { createInFlight } from "./in-flight";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** Settles `promise` while advancing the fake clock; answers its value and the time it took. */
async function timed<T>(promise: Promise<T>, step = 10, limit = 60_000): Promise<{ value: T; ms: number }> {
  const started = Date.now();
  let settled: { value: T } | undefined;
  void promise.then((value) => (settled = { value }));
  while (!settled && Date.now() - started < limit) await vi.advanceTimersByTimeAsync(step);
  if (!settled) throw new Error("never settled");
  return { value: settled.value, ms: Date.now() - started };
}

describe("createInFlight", () => {
  it("counts works until they settle, failures too, and answers what they answer", async () => {
    const inFlight = createInFlight();
    const save = deferred<string>();
    const upload = deferred<string>();
    const saved = inFlight.track(() => save.promise);
    const uploaded = inFlight.track(() => upload.promise);
    expect(inFlight.count()).toBe(2);
    save.resolve("id-1");
    expect(await saved).toBe("id-1");
    expect(inFlight.count()).toBe(1);
    upload.reject(new Error("offline"));
    await expect(uploaded).rejects.toThrow("offline");
    expect(inFlight.count()).toBe(0);
    // A work that throws before it gives a promise is counted out again.
    await expect(inFlight.track(() => { throw new Error("at once"); })).rejects.toThrow("at once");
    expect(inFlight.count()).toBe(0);
  });

  it("is quiet once nothing is under way for the quiet spell", async () => {
    const inFlight = createInFlight();
    const { value, ms } = await timed(inFlight.quiet(250, 10_000));
    expect(value).toBe(true);
    expect(ms).toBeGreaterThanOrEqual(250);
    expect(ms).toBeLessThan(300);
  });

  it("waits for a work under way, and starts the spell again at every start and end", async () => {
    const inFlight = createInFlight();
    const save = deferred();
    void inFlight.track(() => save.promise);
    const quiet = timed(inFlight.quiet(250, 10_000));
    await vi.advanceTimersByTimeAsync(1_000);
    save.resolve();
    // Within the spell a short read starts and ends: the spell counts from its end.
    await vi.advanceTimersByTimeAsync(200);
    const read = deferred();
    void inFlight.track(() => read.promise);
    await vi.advanceTimersByTimeAsync(100);
    read.resolve();
    const { value, ms } = await quiet;
    expect(value).toBe(true);
    expect(ms).toBeGreaterThanOrEqual(1_000 + 200 + 100 + 250);
    expect(ms).toBeLessThan(1_000 + 200 + 100 + 300);
  });

  it("answers false at the limit while a work is still under way, or when the spell cannot fit", async () => {
    const inFlight = createInFlight();
    const upload = deferred();
    void inFlight.track(() => upload.promise);
    const busy = await timed(inFlight.quiet(250, 3_000));
    expect(busy.value).toBe(false);
    expect(busy.ms).toBeGreaterThanOrEqual(3_000);
    expect(busy.ms).toBeLessThan(3_100);
    upload.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect((await timed(inFlight.quiet(250, 100))).value).toBe(false);
    expect((await timed(inFlight.quiet(250, 0))).value).toBe(false);
  });
});
