// Inside the unlocked state: what fills the window for the current view and section tab.
import type { CoreStatus } from "../../seam";
import type { Run } from "../run";
import { CodesTab, PasswordsTab, SettingsView, VaultTab } from "../screens";
import type { OpenItemRequest, Tab, View } from "../screen-props";

export interface ViewRouterProps {
  st: CoreStatus;
  busy: boolean;
  run: Run;
  onDone: (st: CoreStatus) => void;
  page: "desktop";
  view: View;
  setView: (view: View) => void;
  openItem: OpenItemRequest | null;
  tab: Tab;
}

export function ViewRouter({ st, busy, run, onDone, page, view, setView, openItem, tab }: ViewRouterProps) {
  const list = view.name === "list";
  if (view.name === "codes" || (list && tab === "codes")) return <CodesTab busy={busy} run={run} setView={setView} page={page} />;
  if (list && tab === "vault" && st.canDocuments) return <VaultTab busy={busy} run={run} />;
  if (list) return <PasswordsTab busy={busy} run={run} openItem={openItem} />;
  if (view.name === "settings") return <SettingsView st={st} busy={busy} run={run} setView={setView} onDone={onDone} />;
  return null;
}
