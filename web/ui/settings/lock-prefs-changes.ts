// Which unit lock settings the user changed: only those are sent, so the preferences of units
// left alone keep following the defaults.
import type { UnitLockSetting, UnitLockSettings } from "./unit-rows";

export function lockPrefsChanges(saved: UnitLockSettings, edited: UnitLockSettings): Record<string, UnitLockSetting> {
  const changes: Record<string, UnitLockSetting> = {};
  for (const [id, setting] of Object.entries(edited)) {
    const before = saved[id];
    if (!before || before.lockMinutes !== setting.lockMinutes || before.openOnUnlock !== setting.openOnUnlock) {
      changes[id] = { lockMinutes: setting.lockMinutes, openOnUnlock: setting.openOnUnlock };
    }
  }
  return changes;
}
