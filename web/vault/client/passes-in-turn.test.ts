import { describe, expect, it } from "vitest";
import { type PassRun, passesInTurn } from "./passes-in-turn";

// Runs whose passes end when the test says so; a run's answer is the numbers of its passes.
function heldRuns() {
  const ends: Array<(fail?: Error) => void> = [];
  let running = 0;
  let overlapped = false;
  const newRun = (): PassRun<number[]> => {
    const numbers: number[] = [];
    return {
      pass: () =>
        new Promise<void>((resolve, reject) => {
          running++;
          if (running > 1) overlapped = true;
          numbers.push(ends.length + 1);
          ends.push((fail) => {
            running--;
            if (fail) reject(fail);
            else resolve();
          });
        }),
      answer: () => numbers,
    };
  };
  return { newRun, ends, overlapped: () => overlapped };
}

const settled = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

function track<T>(promise: Promise<T>) {
  const seen: { value?: T; error?: unknown; done: boolean } = { done: false };
  promise.then(
    (value) => Object.assign(seen, { value, done: true }),
    (error: unknown) => Object.assign(seen, { error, done: true }),
  );
  return seen;
}

describe("passesInTurn", () => {
  it("goes round once more for requests during a pass, and never keeps a request waiting for later ones", async () => {
    const held = heldRuns();
    const request = passesInTurn(held.newRun);
    const first = [track(request())];
    await settled();
    first.push(track(request()), track(request()));
    held.ends[0]!();
    await settled();
    expect(held.ends).toHaveLength(2);
    expect(first.some((r) => r.done)).toBe(false);

    // Asked for during the last round: served by a run of its own, which does not hold up the first.
    const second = [track(request()), track(request())];
    held.ends[1]!();
    await settled();
    expect(first.map((r) => r.value)).toEqual([
      [1, 2],
      [1, 2],
      [1, 2],
    ]);
    expect(second.some((r) => r.done)).toBe(false);
    expect(held.ends).toHaveLength(3);

    // Asked for during the second run's first pass: that run goes round once more.
    second.push(track(request()));
    held.ends[2]!();
    await settled();
    held.ends[3]!();
    await settled();
    expect(second.map((r) => r.value)).toEqual([
      [3, 4],
      [3, 4],
      [3, 4],
    ]);
    expect(held.ends).toHaveLength(4);
    expect(held.overlapped()).toBe(false);
  });

  it("runs a single pass when nobody asks meanwhile, and starts afresh after", async () => {
    const held = heldRuns();
    const request = passesInTurn(held.newRun);
    const a = track(request());
    await settled();
    held.ends[0]!();
    await settled();
    expect(a.value).toEqual([1]);
    const b = track(request());
    await settled();
    held.ends[1]!();
    await settled();
    expect(b.value).toEqual([2]);
  });

  it("fails the requests a failed run served; a request waiting for the next run still gets one", async () => {
    const held = heldRuns();
    const request = passesInTurn(held.newRun);
    const first = [track(request())];
    await settled();
    first.push(track(request()));
    held.ends[0]!();
    await settled();
    const waiting = track(request());
    held.ends[1]!(new Error("offline"));
    await settled();
    expect(first.map((r) => r.error)).toEqual([new Error("offline"), new Error("offline")]);
    expect(held.ends).toHaveLength(3);
    held.ends[2]!();
    await settled();
    expect(waiting).toEqual({ value: [3], done: true });
  });
});
