// The live clock of the code list: seconds left per row, and when the list must be read again.
import type { CodeRow } from "../../core";

/** Whole seconds from the answer to `now`; never negative when the clock reads earlier than the answer. */
export function secondsSince(answeredAt: number, now: number): number {
  return Math.floor(Math.max(0, now - answeredAt) / 1000);
}

/** Seconds a valid row has left after `elapsed` whole seconds since its answer (0 when not valid). */
export function secondsLeft(row: Pick<CodeRow, "valid" | "remaining">, elapsed: number): number {
  if (!row.valid) return 0;
  return Math.max(0, row.remaining - elapsed);
}

/**
 * The whole seconds after the answer at which some valid row runs out, so its code has rolled over
 * and the list must be read again; null when no row is valid (invalid rows never count).
 */
export function firstRunOut(rows: readonly Pick<CodeRow, "valid" | "remaining">[]): number | null {
  let first: number | null = null;
  for (const row of rows) if (row.valid && (first === null || row.remaining < first)) first = row.remaining;
  return first;
}

/** A code written as its first three digits, a blank and the rest; other texts unchanged. */
export function groupCode(code: string): string {
  if (code.length <= 3 || !/^\d+$/.test(code)) return code;
  return `${code.slice(0, 3)} ${code.slice(3)}`;
}

/** The avatar letter: the first character of the trimmed name, upper-cased, "?" for none. */
export function avatarLetter(name: string): string {
  const first = [...name.trim()][0];
  return first === undefined ? "?" : first.toUpperCase();
}

/** The seconds at and below which the code turns to the danger colour. */
export const LOW_SECONDS = 5;
