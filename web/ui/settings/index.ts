// The Settings screen and the vault-lock pieces the Vault tab shares with it.
export { lockPrefsChanges } from "./lock-prefs-changes";
export { PinSetup } from "./PinSetup";
export { SettingsView } from "./SettingsView";
export { settingsSections, type SettingsSection } from "./settings-sections";
export { SwitchRow, type SwitchRowProps } from "./SwitchRow";
export { unitName, type LockPrefs, type LockPrefsUnit, type UnitLockSetting, type UnitLockSettings, type UnitRow } from "./unit-rows";
export { useUnitOpener, type UnitOpenerProps } from "./use-unit-opener";
export { VaultLockSettings, type VaultLockSettingsProps } from "./VaultLockSettings";
export { VaultLocksMenu, type VaultLocksMenuProps } from "./VaultLocksMenu";
