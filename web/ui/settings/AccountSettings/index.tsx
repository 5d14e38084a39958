// Settings › Account: who is signed in where, and signing out.
import { SignOutLink, serverHost } from "../../account";
import type { SettingsViewProps } from "../../frame/screen-props";
import { thisComputer } from "../../texts";

export type AccountSettingsProps = Pick<SettingsViewProps, "st" | "busy" | "run" | "onDone">;

export function AccountSettings({ st, busy, run, onDone }: AccountSettingsProps) {
  return (
    <>
      <p class="small muted">
        Signed in to {serverHost(st.server)} as {st.email}.
      </p>
      <SignOutLink busy={busy} run={run} onDone={onDone} />
      <p class="small muted">
        Signing out removes {thisComputer.inside} from your devices and forgets everything it kept.
      </p>
    </>
  );
}
