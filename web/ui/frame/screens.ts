// The screens the frame draws, one entry per slot. A screen's own module replaces its placeholder
// here; the frame and the router only know these names and the props types of screen-props.ts.
import type { FunctionComponent } from "preact";
import { PendingScreen } from "./PendingScreen";
import type { VaultTabProps } from "./screen-props";

function pending<P>(name: string): FunctionComponent<P> {
  const Screen: FunctionComponent<P> = () => PendingScreen({ name });
  Screen.displayName = name;
  return Screen;
}

export { SignInScreen } from "../account/SignInScreen";
export { TwoStepScreen } from "../account/TwoStepScreen";
export { UnlockScreen } from "../account/UnlockScreen";
export { PasswordsTab } from "../passwords/PasswordsTab";
export const VaultTab = pending<VaultTabProps>("Vault");
export { CodesTab } from "../codes";
export { SettingsView } from "../settings/SettingsView";
export { DocumentsView } from "../documents";
