// The `session` store of the desktop: a map in the main page's memory that lives until the program
// quits. Nothing of it reaches the disk, so the unlocked keys are gone when the program ends.
import type { KeyValueStore } from "../options";

/** A single key becomes a one-element list; every key becomes text. */
export function keyList(keys: unknown): string[] {
  if (keys === undefined || keys === null) return [];
  return (Array.isArray(keys) ? keys : [keys]).map((key) => String(key));
}

// Values are copied on the way in and out, so a caller's later change never reaches the store and
// the reverse. Keys and raw bytes survive the copy (structured clone).
function copyOf<T>(value: T): T {
  return structuredClone(value);
}

export function memorySession(): KeyValueStore {
  const map = new Map<string, unknown>();
  return {
    async get(keys?: string | readonly string[]) {
      const wanted = keys === undefined ? [...map.keys()] : keyList(keys);
      const out: Record<string, unknown> = {};
      for (const key of wanted) if (map.has(key)) out[key] = copyOf(map.get(key));
      return out;
    },
    async set(items: Record<string, unknown>) {
      for (const [key, value] of Object.entries(items)) map.set(key, copyOf(value));
    },
    async remove(keys: string | readonly string[]) {
      for (const key of keyList(keys)) map.delete(key);
    },
  };
}
