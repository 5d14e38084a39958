// The second step of a sign-in: a code from an authenticator app, or an approval on the phone.
import { useState } from "preact/hooks";
import type { AccountScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { useFocusAtStart } from "../use-focus-at-start";
import { usePhonePoll } from "../use-phone-poll";
import { Form } from "../../controls";

export function TwoStepScreen({ st, busy, run, onDone }: AccountScreenProps) {
  const callCore = useCallCore();
  const step = st.state === "code" ? st : null;
  const free = step?.free === true;
  const phoneRequired = step?.phoneRequired === true;
  const wantsCode = !free && !phoneRequired;
  const [code, setCode] = useState("");
  const codeField = useFocusAtStart<HTMLInputElement>();
  const phone = usePhonePoll({
    poll: "signInPhonePoll",
    initial: step?.asking ?? null,
    denied: "The request was denied on your phone. Use your code instead.",
    timedOut: "Your phone did not answer in time. Try again, or use your code.",
    onApproved: onDone,
  });

  const signIn = async (event: Event) => {
    event.preventDefault();
    const answer = await run(() => callCore<CoreStatus>("signInCode", { code }));
    if (answer) onDone(answer);
  };
  const askPhone = () =>
    void run(async () => {
      phone.setProblem(null);
      const request = await callCore<{ number?: unknown }>("signInPhone");
      phone.begin({ number: request.number });
    });
  const cancelPhone = () =>
    void run(async () => {
      await callCore("signInPhoneCancel");
      phone.stop();
    });
  const startAgain = async () => {
    const answer = await run(async () => {
      if (phone.waiting) {
        await callCore("signInPhoneCancel");
        phone.stop();
      }
      return callCore<CoreStatus>("cancelSignIn");
    });
    if (answer) onDone(answer);
  };
  const number = phone.waiting?.number;

  return (
    <Form aria-label="Two-step code" onSubmit={signIn}>
      <p>
        Signing in as <b>{st.email}</b>.
      </p>
      {phone.problem !== null && (
        <p class="notice" role="alert">
          {phone.problem}
        </p>
      )}
      {phone.waiting && (
        <p class="notice" role="status" aria-live="polite">
          <b>Approve this sign-in on your phone.</b>{" "}
          {number !== undefined && number !== null && (
            <>
              Pick <b>{String(number)}</b> when your phone asks.{" "}
            </>
          )}
          <button type="button" class="link" onClick={cancelPhone}>
            Cancel
          </button>
        </p>
      )}
      {!free && phoneRequired && (
        <p class="small muted">Your organisation asks you to approve this sign-in on your phone.</p>
      )}
      {wantsCode && (
        <label>
          The code from your authenticator app
          <input
            ref={codeField}
            type="text"
            inputMode="numeric"
            autocomplete="one-time-code"
            required
            value={code}
            onInput={(event) => setCode(event.currentTarget.value)}
          />
        </label>
      )}
      {free && !phone.waiting && phone.problem === null && <p class="small muted">Waiting for your phone.</p>}
      <div class="row">
        {wantsCode && (
          <button type="submit" disabled={busy}>
            Sign in
          </button>
        )}
        {step?.phone === true && !phone.waiting && (
          <button type="button" class="secondary" disabled={busy} onClick={askPhone}>
            Sign in with phone
          </button>
        )}
        <button type="button" class="link" onClick={() => void startAgain()}>
          {free ? "Use my password instead" : "Start again"}
        </button>
      </div>
    </Form>
  );
}
