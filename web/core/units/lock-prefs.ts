// Saving the per-unit lock preferences: every entry checked first, then written over the service's
// current preferences so pictures, fill choices and other units' entries are kept.
import { ApiError } from "../../service";
import { LOCK_MINUTE_LIMITS, isObject } from "../store-keys";
import type { UnlockedContext } from "../unlocked-context";

interface UnitLockEntry {
  lockMinutes: number;
  openOnUnlock: boolean;
}

function entriesOf(units: unknown): Record<string, UnitLockEntry> {
  if (!isObject(units)) throw new ApiError(400, "bad_request");
  const checked: Record<string, UnitLockEntry> = {};
  for (const [id, entry] of Object.entries(units)) {
    const minutes = isObject(entry) ? entry.lockMinutes : undefined;
    const valid =
      typeof minutes === "number" &&
      Number.isInteger(minutes) &&
      minutes >= LOCK_MINUTE_LIMITS.min &&
      minutes <= LOCK_MINUTE_LIMITS.max &&
      isObject(entry) &&
      typeof entry.openOnUnlock === "boolean";
    if (!valid) throw new ApiError(400, "bad_request");
    Object.defineProperty(checked, id, {
      value: { lockMinutes: minutes, openOnUnlock: entry.openOnUnlock as boolean },
      enumerable: true,
      writable: true,
      configurable: true,
    });
  }
  return checked;
}

export async function saveLockPrefs(context: UnlockedContext, units: unknown): Promise<void> {
  const given = entriesOf(units);
  const { client } = context;
  try {
    await client.loadPrefs();
  } catch {
    // The copy in hand is used; saving reads the service's copy again and fails on its own.
  }
  // Pictures and fill choices are taken from the service's copy by the vault client.
  await client.savePrefs({ v: 1, units: { ...client.locks.prefs.units, ...given } });
}
