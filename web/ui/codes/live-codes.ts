// The live part of the code list: each row's code and the seconds it has left. The clock moves it
// on without re-rendering the tab; only the code lines that subscribe to it are told.
import type { CodeRow } from "../../core";
import { firstRunOut, secondsLeft, secondsSince } from "./code-time";

export interface LiveLine {
  code: string;
  seconds: number;
}

type LiveRow = Pick<CodeRow, "id" | "code" | "remaining" | "valid">;

export class LiveCodes {
  private rows = new Map<string, LiveRow>();
  private answeredAt = 0;
  private elapsed = 0;
  private runOut: number | null = null;
  private readonly listeners = new Set<() => void>();

  /** Shows a new answer's codes, counting from `answeredAt`. */
  show(rows: readonly LiveRow[], answeredAt: number): void {
    this.rows = new Map(rows.map((row) => [row.id, row]));
    this.answeredAt = answeredAt;
    this.elapsed = 0;
    this.runOut = firstRunOut(rows);
    this.tell();
  }

  /**
   * Moves the clock to `now` (lines are told only when a whole second has passed) and says whether
   * a valid row has run out, so the list must be read again.
   */
  tick(now: number): boolean {
    const elapsed = secondsSince(this.answeredAt, now);
    if (elapsed !== this.elapsed) {
      this.elapsed = elapsed;
      this.tell();
    }
    return this.runOut !== null && this.elapsed >= this.runOut;
  }

  /** A valid row's code and seconds left; null for an unknown or invalid row. */
  line(id: string): LiveLine | null {
    const row = this.rows.get(id);
    if (!row?.valid) return null;
    return { code: row.code, seconds: secondsLeft(row, this.elapsed) };
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private tell(): void {
    for (const listener of this.listeners) listener();
  }
}
