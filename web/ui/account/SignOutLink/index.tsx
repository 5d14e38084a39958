// "Sign out of this computer". Signing out forgets everything this computer kept, including changes
// that have not reached the service yet, so with such changes waiting it asks first.
import { useState } from "preact/hooks";
import type { AccountScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { thisComputer } from "../../texts";

export type SignOutLinkProps = Pick<AccountScreenProps, "busy" | "run" | "onDone">;

export function signOutQuestion(pending: number): string {
  return `${pending} changes have not reached the service yet. Signing out discards them.`;
}

function pendingOf(st: CoreStatus): number {
  return "pending" in st && typeof st.pending === "number" ? st.pending : 0;
}

export function SignOutLink({ busy, run, onDone }: SignOutLinkProps) {
  const callCore = useCallCore();
  const [asking, setAsking] = useState<number | null>(null);

  const signOut = async () => {
    setAsking(null);
    const answer = await run(() => callCore<CoreStatus>("signOut"));
    if (answer) onDone(answer);
  };
  // The count is read when the link is pressed, since changes keep reaching the service meanwhile.
  const start = async () => {
    const st = await run(() => callCore<CoreStatus>("status"));
    if (!st) return;
    const pending = pendingOf(st);
    if (pending > 0) setAsking(pending);
    else await signOut();
  };

  return (
    <>
      <p class="small">
        <button type="button" class="link danger" disabled={busy} onClick={() => void start()}>
          Sign out of {thisComputer.inside}
        </button>
      </p>
      {asking !== null && (
        <div class="notice" role="alert">
          {signOutQuestion(asking)}
          <div class="row">
            <button type="button" disabled={busy} onClick={() => void signOut()}>
              Sign out anyway
            </button>
            <button type="button" class="secondary" onClick={() => setAsking(null)}>
              Cancel
            </button>
          </div>
        </div>
      )}
    </>
  );
}
