// The window's header: icon and title, then, while unlocked, the section tabs, Settings and Lock.
import { SettingsIcon } from "../../icons";
import type { Tab, View } from "../screen-props";

const sections: readonly { tab: Tab; label: string }[] = [
  { tab: "passwords", label: "Passwords" },
  { tab: "vault", label: "Vault" },
  { tab: "codes", label: "Codes" },
];

export interface HeaderProps {
  unlocked: boolean;
  canDocuments: boolean;
  busy: boolean;
  view: View;
  tab: Tab;
  chooseTab: (tab: Tab) => void;
  openSettings: () => void;
  lock: () => void;
}

export function Header({ unlocked, canDocuments, busy, view, tab, chooseTab, openSettings, lock }: HeaderProps) {
  return (
    <header>
      <img src="icons/icon-32.png" alt="" width={20} height={20} />
      <h1>Corvanith</h1>
      {unlocked && canDocuments && (
        <nav class="tabs" aria-label="Sections">
          {sections.map(({ tab: section, label }) => {
            const current = view.name === "list" && tab === section;
            return (
              <button
                key={section}
                type="button"
                class={current ? "tab on" : "tab"}
                aria-current={current ? "true" : undefined}
                onClick={() => chooseTab(section)}
              >
                {label}
              </button>
            );
          })}
        </nav>
      )}
      {unlocked && (
        <>
          <button type="button" class="iconbtn" aria-label="Settings" title="Settings" onClick={openSettings}>
            <SettingsIcon />
          </button>
          <button type="button" class="secondary" disabled={busy} onClick={lock}>
            Lock
          </button>
        </>
      )}
    </header>
  );
}
