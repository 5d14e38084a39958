import { describe, expect, it } from "vitest";
import { lockPrefsChanges } from "./lock-prefs-changes";
import type { UnitLockSettings } from "./unit-rows";

const saved: UnitLockSettings = {
  personal: { lockMinutes: 15, openOnUnlock: true },
  team: { lockMinutes: 30, openOnUnlock: false },
};

describe("lockPrefsChanges", () => {
  it.each<[string, UnitLockSettings, Record<string, unknown>]>([
    ["nothing edited", saved, {}],
    ["the minutes of one unit", { ...saved, team: { lockMinutes: 45, openOnUnlock: false } }, { team: { lockMinutes: 45, openOnUnlock: false } }],
    ["the open-at-unlock of one unit", { ...saved, personal: { lockMinutes: 15, openOnUnlock: false } }, { personal: { lockMinutes: 15, openOnUnlock: false } }],
    [
      "both values of both units",
      { personal: { lockMinutes: 1, openOnUnlock: false }, team: { lockMinutes: 480, openOnUnlock: true } },
      { personal: { lockMinutes: 1, openOnUnlock: false }, team: { lockMinutes: 480, openOnUnlock: true } },
    ],
    ["a unit the saved settings lack", { ...saved, shared: { lockMinutes: 15, openOnUnlock: false } }, { shared: { lockMinutes: 15, openOnUnlock: false } }],
    ["an edit set back to the saved value", { ...saved, team: { lockMinutes: 30, openOnUnlock: false } }, {}],
    ["a unit only the saved settings have", { personal: saved.personal! }, {}],
  ])("%s", (_name, edited, changes) => {
    expect(lockPrefsChanges(saved, edited)).toEqual(changes);
  });
});
