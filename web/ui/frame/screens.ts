// The screens the frame draws, one entry per slot. A screen's own module replaces its placeholder
// here; the frame and the router only know these names and the props types of screen-props.ts.
import type { FunctionComponent } from "preact";
import { PendingScreen } from "./PendingScreen";
import type {
  AccountScreenProps,
  PasswordsTabProps,
  SettingsViewProps,
  UnlockScreenProps,
  VaultTabProps,
} from "./screen-props";

function pending<P>(name: string): FunctionComponent<P> {
  const Screen: FunctionComponent<P> = () => PendingScreen({ name });
  Screen.displayName = name;
  return Screen;
}

export const SignInScreen = pending<AccountScreenProps>("Sign in");
export const TwoStepScreen = pending<AccountScreenProps>("Second step");
export const UnlockScreen = pending<UnlockScreenProps>("Unlock");
export const PasswordsTab = pending<PasswordsTabProps>("Passwords");
export const VaultTab = pending<VaultTabProps>("Vault");
export { CodesTab } from "../codes";
export const SettingsView = pending<SettingsViewProps>("Settings");
