// The screens the frame draws, one entry per slot. A screen's own module replaces its placeholder
// here; the frame and the router only know these names and the props types of screen-props.ts.
export { SignInScreen } from "../account/SignInScreen";
export { TwoStepScreen } from "../account/TwoStepScreen";
export { UnlockScreen } from "../account/UnlockScreen";
export { PasswordsTab } from "../passwords/PasswordsTab";
export { VaultTab } from "../vault/VaultTab";
export { CodesTab } from "../codes";
export { SettingsView } from "../settings/SettingsView";
export { DocumentsView } from "../documents";
