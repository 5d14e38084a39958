import { describe, expect, it } from "vitest";
import { type RowSpan, rowSpan, spanAround } from "./windowed-rows";

describe("rowSpan", () => {
  // Rows of 50 px, 4 spare rows each side, a viewport 400 px high (8 rows).
  it.each<[string, number, number, RowSpan]>([
    ["list at the top of the viewport", 0, 1000, { from: 0, to: 12 }],
    ["list starting lower down", 200, 1000, { from: 0, to: 8 }],
    ["scrolled to the middle", -5000, 1000, { from: 96, to: 112 }],
    ["scrolled part-way into a row", -5025, 1000, { from: 96, to: 113 }],
    ["scrolled to the end", -(1000 * 50 - 400), 1000, { from: 988, to: 1000 }],
    ["short list", 0, 3, { from: 0, to: 3 }],
    ["empty list", 0, 0, { from: 0, to: 0 }],
    ["list below the viewport", 900, 1000, { from: 0, to: 0 }],
    ["list above the viewport", -60_000, 1000, { from: 1000, to: 1000 }],
  ])("%s", (_, listTop, count, span) => {
    expect(rowSpan({ listTop, viewportHeight: 400 }, 50, count, 4)).toEqual(span);
  });

  it("draws every visible row, whatever the scroll", () => {
    const missed: string[] = [];
    for (let listTop = 300; listTop > -50 * 200; listTop -= 37) {
      const { from, to } = rowSpan({ listTop, viewportHeight: 400 }, 50, 200, 2);
      for (let y = Math.max(0, listTop); y < Math.min(400, listTop + 50 * 200); y += 10) {
        const row = Math.floor((y - listTop) / 50);
        if (row < from || row >= to) missed.push(`row ${row} at list top ${listTop}`);
      }
    }
    expect(missed).toEqual([]);
  });
});

describe("spanAround", () => {
  it.each<[string, RowSpan, number, RowSpan]>([
    ["row already drawn", { from: 10, to: 30 }, 15, { from: 10, to: 30 }],
    ["row far below", { from: 10, to: 30 }, 500, { from: 496, to: 516 }],
    ["row far above", { from: 400, to: 420 }, 3, { from: 0, to: 20 }],
    ["row near the end", { from: 0, to: 20 }, 998, { from: 980, to: 1000 }],
    ["span smaller than the spare rows", { from: 0, to: 0 }, 50, { from: 46, to: 55 }],
  ])("%s", (_, span, index, around) => {
    const next = spanAround(span, index, 1000, 4);
    expect(next).toEqual(around);
    expect(index >= next.from && index < next.to).toBe(true);
  });
});
