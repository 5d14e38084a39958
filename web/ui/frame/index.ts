export { AppShell, type AppShellProps } from "./AppShell";
export { DesktopRoot } from "./DesktopRoot";
export { Header, type HeaderProps } from "./Header";
export { createRun, sessionGoneCodes, type Run, type RunHooks } from "./run";
export type {
  AccountScreenProps,
  CodesTabProps,
  DetailProps,
  DocumentsFolder,
  DocumentsViewProps,
  OpenItemRequest,
  PasswordsTabProps,
  ScreenProps,
  SettingsViewProps,
  Tab,
  UnlockScreenProps,
  VaultTabProps,
  View,
} from "./screen-props";
export { copiedSentence, useSaid } from "./use-said";
export { ViewRouter, type ViewRouterProps } from "./ViewRouter";
