// Settings › Codes: where to add codes, and how to bring them over from other authenticator apps.
import { authenticatorGuides } from "../../../items";
import type { SettingsViewProps } from "../../frame/screen-props";

export type CodesSettingsProps = Pick<SettingsViewProps, "busy" | "setView">;

export function CodesSettings({ busy, setView }: CodesSettingsProps) {
  return (
    <>
      <p class="small muted">
        Bring your one-time codes over from another app. Each code stays on its login and is stored locked, like a
        password.
      </p>
      <div class="row">
        <button type="button" disabled={busy} onClick={() => setView({ name: "codes" })}>
          Open Codes to add or import
        </button>
      </div>
      {authenticatorGuides.map((guide) => (
        <details key={guide.id}>
          <summary>
            <b>{guide.app}</b> <small class="muted">{guide.summary}</small>
          </summary>
          <ol>
            {guide.steps.map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
        </details>
      ))}
    </>
  );
}
