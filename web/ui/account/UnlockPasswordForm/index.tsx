// Unlocking with the master password; after the password was changed elsewhere, signing in again
// with the new one.
import { useState } from "preact/hooks";
import type { UnlockScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { errorSentences } from "../../texts";
import { UnlockGreeting } from "../UnlockGreeting";
import { useFocusAtStart } from "../use-focus-at-start";
import { Form } from "../../controls";

export function UnlockPasswordForm({ st, busy, run, onDone, problem }: UnlockScreenProps) {
  const callCore = useCallCore();
  const [password, setPassword] = useState("");
  const field = useFocusAtStart<HTMLInputElement>();
  const passwordChanged = problem !== null && problem === errorSentences.password_changed;

  const unlock = async (event: Event) => {
    event.preventDefault();
    const answer = await run(() => callCore<CoreStatus>("unlock", { password }));
    if (answer) onDone(answer);
  };
  const signInAgain = async () => {
    const answer = await run(() => callCore<CoreStatus>("signIn", { server: st.server, email: st.email, password }));
    if (answer) onDone(answer);
  };

  return (
    <Form aria-label="Unlock" onSubmit={unlock}>
      <UnlockGreeting email={st.email} />
      <label>
        Master password
        <input
          ref={field}
          type="password"
          autocomplete="current-password"
          required
          value={password}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
      </label>
      <div class="row">
        <button type="submit" disabled={busy}>
          Unlock
        </button>
        {passwordChanged && (
          <button type="button" class="secondary" disabled={busy} onClick={() => void signInAgain()}>
            Sign in again
          </button>
        )}
      </div>
    </Form>
  );
}
