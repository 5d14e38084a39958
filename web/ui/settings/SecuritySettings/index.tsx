// Settings › Security: the default lock time, the per-vault lock times and the PIN.
import { useState } from "preact/hooks";
import type { SettingsViewProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { quitNote } from "../../texts";
import { PinSetup } from "../PinSetup";
import { VaultLockSettings } from "../VaultLockSettings";
import { Form } from "../../controls";

export type SecuritySettingsProps = Pick<SettingsViewProps, "st" | "busy" | "run" | "onDone">;

export function SecuritySettings({ st, busy, run, onDone }: SecuritySettingsProps) {
  const callCore = useCallCore();
  const [minutes, setMinutes] = useState(String(st.lockMinutes));
  const [status, setStatus] = useState<string | null>(null);
  const canPin = "canPin" in st && st.canPin === true;

  const save = async (event: Event) => {
    event.preventDefault();
    setStatus(null);
    const answer = await run(() => callCore<CoreStatus>("setLockMinutes", { minutes: Number(minutes) }));
    if (!answer) return;
    onDone(answer);
    setStatus("Saved.");
  };

  return (
    <>
      <Form onSubmit={save}>
        <label>
          Lock a vault after this many minutes without use (unless it has its own time below)
          <input
            type="number"
            min={1}
            max={480}
            step={1}
            required
            value={minutes}
            onInput={(event) => setMinutes(event.currentTarget.value)}
          />
        </label>
        <div class="row">
          <button type="submit" disabled={busy}>
            Save
          </button>
          {status !== null && (
            <span class="status" role="status">
              {" "}
              {status}
            </span>
          )}
        </div>
      </Form>
      <VaultLockSettings run={run} busy={busy} />
      <p class="small muted">{quitNote}</p>
      {canPin && <PinSetup st={st} busy={busy} run={run} onDone={onDone} />}
    </>
  );
}
