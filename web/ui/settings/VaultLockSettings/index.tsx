// Per-vault lock times and whether each vault opens at unlock.
import { useEffect, useState } from "preact/hooks";
import type { ScreenProps } from "../../frame/screen-props";
import { useCallCore } from "../../seam";
import { lockPrefsChanges } from "../lock-prefs-changes";
import type { LockPrefs, UnitLockSetting, UnitLockSettings } from "../unit-rows";
import { Form } from "../../controls";

export type VaultLockSettingsProps = Pick<ScreenProps, "run" | "busy">;

function settingsOf(prefs: LockPrefs): UnitLockSettings {
  // A vault with its own password never opens at unlock, whatever was stored.
  return Object.fromEntries(
    prefs.units.map((unit) => [unit.id, { lockMinutes: unit.lockMinutes, openOnUnlock: unit.locked ? false : unit.openOnUnlock }]),
  );
}

export function VaultLockSettings({ run, busy }: VaultLockSettingsProps) {
  const callCore = useCallCore();
  const [prefs, setPrefs] = useState<LockPrefs | null>(null);
  const [saved, setSaved] = useState<UnitLockSettings>({});
  const [edited, setEdited] = useState<UnitLockSettings>({});
  const [status, setStatus] = useState<string | null>(null);

  useEffect(() => {
    let shown = true;
    // Loaded outside `run`: without lock preferences the section is simply left out.
    callCore<LockPrefs>("lockPrefs").then(
      (answer) => {
        if (!shown) return;
        setPrefs(answer);
        setSaved(settingsOf(answer));
        setEdited(settingsOf(answer));
      },
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, [callCore]);

  if (!prefs || prefs.units.length === 0) return null;

  const edit = (id: string, change: Partial<UnitLockSetting>) => {
    setStatus(null);
    setEdited((current) => {
      const before = current[id] ?? { lockMinutes: prefs.defaultMinutes, openOnUnlock: false };
      return { ...current, [id]: { ...before, ...change } };
    });
  };
  const save = async (event: Event) => {
    event.preventDefault();
    setStatus(null);
    const sent = edited;
    const answer = await run(() => callCore("setLockPrefs", { units: lockPrefsChanges(saved, sent) }));
    if (answer === undefined) return;
    setSaved(sent);
    setStatus("Saved");
  };

  return (
    <section aria-label="Vault locks">
      <h2>Vault locks</h2>
      <Form onSubmit={save}>
        <ul class="plain">
          {prefs.units.map((unit) => {
            const setting = edited[unit.id];
            const minutes = setting?.lockMinutes;
            return (
              <li key={unit.id}>
                <b>{unit.name}</b>
                <label>
                  Lock after (minutes)
                  <input
                    type="number"
                    min={1}
                    max={480}
                    step={1}
                    required
                    aria-label={`Lock ${unit.name} after (minutes)`}
                    value={minutes === undefined || Number.isNaN(minutes) ? "" : String(minutes)}
                    onInput={(event) => edit(unit.id, { lockMinutes: event.currentTarget.valueAsNumber })}
                  />
                </label>
                <label>
                  <input
                    type="checkbox"
                    aria-label={`Open ${unit.name} when I unlock`}
                    checked={!unit.locked && setting?.openOnUnlock === true}
                    disabled={unit.locked}
                    onChange={(event) => edit(unit.id, { openOnUnlock: event.currentTarget.checked })}
                  />{" "}
                  Open when I unlock
                </label>
                {unit.locked && <small class="muted">A vault with its own password always asks for it.</small>}
              </li>
            );
          })}
        </ul>
        <div class="row">
          <button type="submit" disabled={busy}>
            Save
          </button>
          {status !== null && (
            <span class="status" role="status">
              {status}
            </span>
          )}
        </div>
      </Form>
    </section>
  );
}
