// The Settings screen of the unlocked window: one tab per section.
import { useState } from "preact/hooks";
import { serverHost } from "../../account";
import type { SettingsViewProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { AccountSettings } from "../AccountSettings";
import { CodesSettings } from "../CodesSettings";
import { SecuritySettings } from "../SecuritySettings";
import { type SettingsSection, settingsSections } from "../settings-sections";
import { SwitchRow } from "../SwitchRow";

export function SettingsView({ st, busy, run, setView, onDone }: SettingsViewProps) {
  const callCore = useCallCore();
  const [chosen, setChosen] = useState<SettingsSection>("security");
  const chosenLabel = settingsSections.find((section) => section.key === chosen)?.label;
  const unlocksExtension = "unlocksExtension" in st && st.unlocksExtension === true;

  const setExtensionUnlock = async (on: boolean) => {
    const answer = await run(() => callCore<CoreStatus>("setExtensionUnlock", { on }));
    if (answer) onDone(answer);
  };

  return (
    <section aria-label="Settings">
      <button type="button" class="link" onClick={() => setView({ name: "list" })}>
        ‹ Back
      </button>
      <h2>Settings</h2>
      <div class="settingstabs" role="tablist" aria-label="Settings sections">
        {settingsSections.map((section) => (
          <button
            key={section.key}
            type="button"
            role="tab"
            class={section.key === chosen ? "on" : undefined}
            aria-selected={section.key === chosen}
            onClick={() => setChosen(section.key)}
          >
            {section.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={chosenLabel}>
        {chosen === "security" && <SecuritySettings st={st} busy={busy} run={run} onDone={onDone} />}
        {chosen === "fill" && (
          <p class="small muted">
            Nothing to set here on this device. Filling a login on a site is switched on or off for that site on its own
            page, under the login.
          </p>
        )}
        {chosen === "codes" && <CodesSettings busy={busy} setView={setView} />}
        {chosen === "devices" && (
          <SwitchRow
            checked={unlocksExtension}
            disabled={busy}
            onChange={(on) => void setExtensionUnlock(on)}
            label="Unlock the browser extension from here"
          >
            While this app is unlocked, the Corvanith extension in Firefox, Chrome, Edge or Brave can unlock without
            asking for your master password.
          </SwitchRow>
        )}
        {chosen === "account" && <AccountSettings st={st} busy={busy} run={run} onDone={onDone} />}
        {chosen === "about" && (
          <>
            <p>Corvanith</p>
            <p class="small muted">
              Everything you save is locked on this device before it is sent, so the server only ever holds scrambled
              data.
            </p>
            <p class="small muted">Server: {serverHost(st.server)}</p>
          </>
        )}
      </div>
    </section>
  );
}
