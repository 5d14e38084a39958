// The core's answers about units (separately locked vaults) and their lock preferences.

/** One unit as `units`, `openUnit` and `closeUnit` list it. */
export interface UnitRow {
  id: string;
  /** Empty for the shared pseudo-unit and for a vault whose name cannot be read. */
  name: string;
  closed: boolean;
  /** A vault with its own password. */
  locked: boolean;
  art: string;
  lockMinutes: number;
  openOnUnlock: boolean;
}

/** One unit of the `lockPrefs` answer. */
export interface LockPrefsUnit {
  id: string;
  name: string;
  lockMinutes: number;
  openOnUnlock: boolean;
  locked: boolean;
}

export interface LockPrefs {
  defaultMinutes: number;
  units: LockPrefsUnit[];
}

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
