import { describe, expect, it } from "vitest";
import type { CodeRow } from "../../core";
import { LiveCodes } from "./live-codes";

const row = (id: string, over: Partial<CodeRow> = {}): CodeRow => ({
  id, folderId: "f", name: id, account: "", favourite: false, code: "123456", remaining: 10, period: 30, valid: true, ...over,
});

function watched(live: LiveCodes) {
  let told = 0;
  live.subscribe(() => told++);
  return { told: () => told };
}

describe("live codes", () => {
  it("counts down from the answer and tells the lines once per whole second", () => {
    const live = new LiveCodes();
    live.show([row("a", { remaining: 10 }), row("b", { code: "654321", remaining: 3 })], 50_000);
    const seen = watched(live);
    expect(live.tick(50_400)).toBe(false);
    expect(seen.told()).toBe(0);
    expect(live.tick(52_000)).toBe(false);
    expect(seen.told()).toBe(1);
    expect(live.line("a")).toEqual({ code: "123456", seconds: 8 });
    expect(live.line("b")).toEqual({ code: "654321", seconds: 1 });
    live.tick(52_999);
    expect(seen.told()).toBe(1);
  });

  it("says the list must be read again on the tick a valid row runs out, not for invalid rows", () => {
    const live = new LiveCodes();
    live.show([row("bad", { valid: false, remaining: 0 }), row("soon", { remaining: 2 })], 0);
    expect([1_000, 1_999, 2_000, 5_000].map((now) => live.tick(now))).toEqual([false, false, true, true]);
    live.show([row("bad", { valid: false, remaining: 0 })], 5_000);
    expect(live.tick(100_000)).toBe(false);
  });

  it("never counts up when the clock reads earlier than the answer", () => {
    const live = new LiveCodes();
    live.show([row("a", { remaining: 10 })], 10_000);
    live.tick(7_000);
    expect(live.line("a")?.seconds).toBe(10);
  });

  it("a new answer replaces the codes, counts afresh and tells the lines", () => {
    const live = new LiveCodes();
    live.show([row("a", { remaining: 1 })], 0);
    live.tick(1_000);
    const seen = watched(live);
    live.show([row("a", { code: "999999", remaining: 30 })], 1_000);
    expect(seen.told()).toBe(1);
    expect(live.line("a")).toEqual({ code: "999999", seconds: 30 });
    expect(live.tick(2_000)).toBe(false);
  });

  it("has no line for an invalid or unknown row, and stops telling a line that left", () => {
    const live = new LiveCodes();
    live.show([row("bad", { valid: false })], 0);
    expect(live.line("bad")).toBeNull();
    expect(live.line("gone")).toBeNull();
    let told = 0;
    const leave = live.subscribe(() => told++);
    leave();
    live.tick(5_000);
    expect(told).toBe(0);
  });
});
