// Notices when the account or a unit was locked behind the screens' back (idle timers, a revoked
// device, the tray menu) and then tells the window to render again.
import type { CoreAnswer } from "../message";

export interface CoreHandle {
  handle(message: unknown): Promise<CoreAnswer>;
}

export interface LockReading {
  state: string;
  /** Ids of the closed units, sorted by character code; empty unless unlocked. */
  closed: string[];
}

export interface LockWatcher {
  settle(): Promise<void>;
  tick(): Promise<void>;
}

function byCharCode(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export async function readLockState(core: CoreHandle): Promise<LockReading | undefined> {
  const status = await core.handle({ type: "status" });
  if (!status.ok) return undefined;
  const state = String((status.value as { state?: unknown } | null)?.state);
  if (state !== "unlocked") return { state, closed: [] };
  const units = await core.handle({ type: "units" });
  if (!units.ok) return undefined;
  const rows = Array.isArray(units.value) ? (units.value as { id?: unknown; closed?: unknown }[]) : [];
  const closed = rows.filter((row) => row?.closed === true).map((row) => String(row.id));
  return { state, closed: closed.sort(byCharCode) };
}

/** Whether the change between two readings must render the window again. */
export function lockedBehindBack(before: LockReading, after: LockReading): boolean {
  if (before.state !== "unlocked") return false;
  if (after.state !== "unlocked") return true;
  // A unit counts as newly closed only between two unlocked readings: an unlock that leaves some
  // units closed is the screens' own doing, not a lock behind their back.
  const known = new Set(before.closed);
  return after.closed.some((id) => !known.has(id));
}

export function createLockWatcher(core: CoreHandle, onChange: () => void): LockWatcher {
  let remembered: LockReading | undefined;
  return {
    async settle() {
      const reading = await readLockState(core);
      if (reading) remembered = reading;
    },
    async tick() {
      const reading = await readLockState(core);
      if (!reading) return;
      const before = remembered;
      remembered = reading;
      if (before && lockedBehindBack(before, reading)) onChange();
    },
  };
}

/** The set of lock-change listeners: each held once, called in the order added. */
export function createLockListeners() {
  const listeners = new Set<() => void>();
  return {
    onLockChange(listener: () => void): () => void {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    callAll(): void {
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch {
          // One listener's failure does not keep the others from rendering.
        }
      }
    },
  };
}
