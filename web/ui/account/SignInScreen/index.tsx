// The first screen on this computer: e-mail, master password and, if wanted, another server; or a
// sign-in that only the phone approves.
import { useState } from "preact/hooks";
import type { AccountScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { thisComputer } from "../../texts";
import { serverHost } from "../server-host";
import { useFocusAtStart } from "../use-focus-at-start";
import { Form } from "../../controls";

const reasonNotices: Readonly<Record<string, string>> = {
  revoked: `${thisComputer.start} was removed from your devices, so Corvanith signed out here. Sign in again to add it back.`,
  expired: `Corvanith signed out on ${thisComputer.inside} because its sign-in stopped working (it lapses after 30 days unused). Sign in again.`,
  not_removed: `Corvanith forgot your account here, but could not remove ${thisComputer.inside} from your devices (it was locked or offline). Remove it under Devices in Corvanith on the web.`,
};

export function SignInScreen({ st, busy, run, onDone }: AccountScreenProps) {
  const callCore = useCallCore();
  const [server, setServer] = useState(st.server);
  const [serverShown, setServerShown] = useState(false);
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const emailField = useFocusAtStart<HTMLInputElement>();
  const reason = st.state === "signed_out" && st.reason ? reasonNotices[st.reason] : undefined;

  const signIn = async (event: Event) => {
    event.preventDefault();
    const answer = await run(() => callCore<CoreStatus>("signIn", { server, email: email.trim(), password }));
    if (answer) onDone(answer);
  };
  const signInPhoneOnly = async () => {
    const answer = await run(async () => {
      await callCore("signInPhoneFree", { server, email: email.trim() });
      return callCore<CoreStatus>("status");
    });
    if (answer) onDone(answer);
  };

  return (
    <Form aria-label="Sign in" onSubmit={signIn}>
      {reason && <p class="notice">{reason}</p>}
      <p class="small muted">Sign in once on {thisComputer.inside}. After that, your master password unlocks it.</p>
      <label>
        Email
        <input
          ref={emailField}
          type="email"
          autocomplete="username"
          required
          value={email}
          onInput={(event) => setEmail(event.currentTarget.value)}
        />
      </label>
      <label>
        Master password
        <input
          type="password"
          autocomplete="current-password"
          required
          value={password}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
      </label>
      {serverShown ? (
        <label>
          Server
          <input type="text" required value={server} onInput={(event) => setServer(event.currentTarget.value)} />
        </label>
      ) : (
        <p class="small muted">
          Server: {serverHost(st.server)}{" "}
          <button type="button" class="link" onClick={() => setServerShown(true)}>
            Change
          </button>
        </p>
      )}
      <div class="row">
        <button type="submit" disabled={busy}>
          Continue
        </button>
        <button type="button" class="link" disabled={busy || email.trim() === ""} onClick={() => void signInPhoneOnly()}>
          Sign in with phone only
        </button>
      </div>
    </Form>
  );
}
