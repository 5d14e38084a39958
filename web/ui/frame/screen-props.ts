// The props the frame hands to the screens, and the views and tabs it switches between.
import type { CoreStatus } from "../seam";
import type { Run } from "./run";

/** What fills the unlocked window: "list" (the chosen tab), "codes" or "settings". */
export interface View {
  name: string;
  id?: string;
}

export type Tab = "passwords" | "vault" | "codes";

/** The last "open-item" request of the quick window: the item's id and when it arrived (ms). */
export interface OpenItemRequest {
  id: string;
  at: number;
}

/** The props every screen may take from the frame. */
export interface ScreenProps {
  busy: boolean;
  run: Run;
  setView: (view: View) => void;
  page: "desktop";
  st: CoreStatus;
  onDone: (st: CoreStatus) => void;
}

/** What a screen with a detail pane adds for the screens inside that pane. */
export interface DetailProps {
  said: string | null;
  setSaid: (said: string | null) => void;
  copied: (answer: { clearsIn: number }, label: string) => void;
}

export type AccountScreenProps = Pick<ScreenProps, "st" | "busy" | "run" | "onDone">;
export type UnlockScreenProps = AccountScreenProps & { problem: string | null };
export type PasswordsTabProps = Pick<ScreenProps, "busy" | "run"> & { openItem: OpenItemRequest | null };
export type VaultTabProps = Pick<ScreenProps, "busy" | "run">;
export type CodesTabProps = Pick<ScreenProps, "busy" | "run" | "setView" | "page">;
/** The folder a documents view lists: at least its id, its path (the heading) and whether it may be written. */
export interface DocumentsFolder {
  id: string;
  path: string;
  canEdit: boolean;
}
export type DocumentsViewProps = Pick<ScreenProps, "busy" | "run"> & { folder: DocumentsFolder };
export type SettingsViewProps = Pick<ScreenProps, "st" | "busy" | "run" | "setView" | "onDone">;
