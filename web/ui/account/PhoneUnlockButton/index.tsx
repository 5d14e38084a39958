// Unlocking by approving on the phone, offered when the service allows it.
import type { AccountScreenProps } from "../../frame/screen-props";
import { useCallCore } from "../../seam";
import { usePhonePoll } from "../use-phone-poll";

export function PhoneUnlockButton({ st, busy, run, onDone }: AccountScreenProps) {
  const callCore = useCallCore();
  const phone = usePhonePoll({
    poll: "unlockPhonePoll",
    initial: null,
    denied: "The request was denied on your phone.",
    timedOut: "Your phone did not answer in time.",
    onApproved: onDone,
  });
  if (!("phoneUnlock" in st) || st.phoneUnlock !== true) return null;

  const ask = () =>
    void run(async () => {
      phone.setProblem(null);
      await callCore("unlockPhone");
      phone.begin({});
    });
  const cancel = () =>
    void run(async () => {
      await callCore("unlockPhoneCancel");
      phone.stop();
    });

  return (
    <>
      {phone.problem !== null && (
        <p class="notice" role="alert">
          {phone.problem}
        </p>
      )}
      {phone.waiting ? (
        <p class="notice" role="status" aria-live="polite">
          <b>Unlock with your fingerprint on your phone.</b>{" "}
          <button type="button" class="link" onClick={cancel}>
            Cancel
          </button>
        </p>
      ) : (
        <div class="row">
          <button type="button" class="secondary" disabled={busy} onClick={ask}>
            Ask my phone
          </button>
        </div>
      )}
    </>
  );
}
