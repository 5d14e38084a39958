// The sections of the Settings screen, in the order of its tabs.

export const settingsSections = [
  { key: "security", label: "Security" },
  { key: "fill", label: "Fill" },
  { key: "codes", label: "Codes" },
  { key: "devices", label: "Devices" },
  { key: "account", label: "Account" },
  { key: "about", label: "About" },
] as const;

export type SettingsSection = (typeof settingsSections)[number]["key"];
