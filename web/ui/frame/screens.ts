// The screens the frame draws, one entry per slot. A screen's own module replaces its placeholder
// here; the frame and the router only know these names and the props types of screen-props.ts.
import type { FunctionComponent } from "preact";
import { PendingScreen } from "./PendingScreen";
import type {
  AccountScreenProps,
  CodesTabProps,
  DocumentsViewProps,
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
export { PasswordsTab } from "../passwords/PasswordsTab";
export const VaultTab = pending<VaultTabProps>("Vault");
export const CodesTab = pending<CodesTabProps>("Codes");
export const SettingsView = pending<SettingsViewProps>("Settings");
export const DocumentsView = pending<DocumentsViewProps>("Documents");
