// The live clock of the code list: seconds left per row, and when the list must be read again.
import type { CodeRow } from "../../core";

/** Seconds a valid row has left `now`, counting from the answer that brought it (0 when not valid). */
export function secondsLeft(row: Pick<CodeRow, "valid" | "remaining">, answeredAt: number, now: number): number {
  if (!row.valid) return 0;
  return Math.max(0, row.remaining - Math.floor(Math.max(0, now - answeredAt) / 1000));
}

/** True when some valid row has run out, so its code has rolled over. Invalid rows never count. */
export function needsReload(rows: readonly CodeRow[], answeredAt: number, now: number): boolean {
  return rows.some((row) => row.valid && secondsLeft(row, answeredAt, now) === 0);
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
