// The core's answers about units (separately locked vaults) and their lock preferences, as the
// settings screens use them.
export type { LockPrefs, LockPrefsUnit, UnitRow } from "../../core";

/** What the user sets per unit; `setLockPrefs` takes a map of these by unit id. */
export interface UnitLockSetting {
  lockMinutes: number;
  openOnUnlock: boolean;
}

export type UnitLockSettings = Readonly<Record<string, UnitLockSetting>>;

/** How a unit is called on the screens: the shared pseudo-unit has no name of its own. */
export function unitName(name: string): string {
  return name === "" ? "Shared with me" : name;
}
