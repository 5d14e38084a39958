// The rows the unit opener, the vault locks menu and the lock settings show: one per unit, in the
// vault client's order, with its picture and its lock preferences.
import { vaultArtFor } from "../../items";
import { SHARED_UNIT } from "../../vault";
import type { UnlockedContext } from "../unlocked-context";
import { lockMinutesOf } from "../store-keys";

export interface UnitRow {
  id: string;
  name: string;
  closed: boolean;
  locked: boolean;
  art: string;
  lockMinutes: number;
  openOnUnlock: boolean;
}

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

export const SHARED_UNIT_NAME = "Shared with me";

export function unitRows(context: UnlockedContext): UnitRow[] {
  const { client } = context;
  const prefs = client.locks.prefs;
  return client.units.map((unit) => {
    const settings = client.locks.settingsFor(unit.id);
    return {
      id: unit.id,
      name: unit.id === SHARED_UNIT ? "" : unit.name,
      closed: unit.closed,
      locked: unit.locked === true,
      art: vaultArtFor(unit.id, prefs),
      lockMinutes: settings.lockMinutes,
      openOnUnlock: settings.openOnUnlock,
    };
  });
}

export function lockPrefsOf(context: UnlockedContext, settings: unknown): LockPrefs {
  return {
    defaultMinutes: lockMinutesOf(settings),
    units: unitRows(context).map((row) => ({
      id: row.id,
      name: row.name || SHARED_UNIT_NAME,
      lockMinutes: row.lockMinutes,
      openOnUnlock: row.openOnUnlock,
      locked: row.locked,
    })),
  };
}
