// Setting, changing or removing the PIN that unlocks this computer.
import { useState } from "preact/hooks";
import type { AccountScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { thisComputer } from "../../texts";
import { Form } from "../../controls";

export function PinSetup({ st, busy, run, onDone }: AccountScreenProps) {
  const callCore = useCallCore();
  const [pin, setPin] = useState("");
  const [again, setAgain] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const hasPin = "pin" in st && st.pin === true;

  const save = async (event: Event) => {
    event.preventDefault();
    setStatus(null);
    if (pin !== again) {
      setStatus("The two PINs are not the same.");
      return;
    }
    const answer = await run(() => callCore<CoreStatus>("setPin", { pin }));
    if (!answer) return;
    onDone(answer);
    setPin("");
    setAgain("");
    setStatus("PIN set.");
  };
  const remove = async () => {
    setStatus(null);
    const answer = await run(() => callCore<CoreStatus>("removePin"));
    if (!answer) return;
    onDone(answer);
    setStatus("PIN removed.");
  };

  const lead = hasPin
    ? `A PIN unlocks Corvanith on ${thisComputer.inside}.`
    : `Unlock Corvanith on ${thisComputer.inside} with a PIN of 6 to 12 digits instead of your master password.`;
  const pinField = (label: string, value: string, set: (value: string) => void) => (
    <label>
      {label}
      <input
        type="password"
        inputMode="numeric"
        autocomplete="new-password"
        required
        value={value}
        onInput={(event) => set(event.currentTarget.value)}
      />
    </label>
  );
  return (
    <Form aria-label="PIN" onSubmit={save}>
      <h2>PIN</h2>
      <p class="small muted">
        {lead} Five wrong PINs, or 14 days without your master password, and it asks for the master password again.
      </p>
      {pinField(hasPin ? "New PIN" : "PIN", pin, setPin)}
      {pinField("The PIN again", again, setAgain)}
      <div class="row">
        <button type="submit" disabled={busy}>
          {hasPin ? "Change PIN" : "Set PIN"}
        </button>
        {hasPin && (
          <button type="button" class="link danger" disabled={busy} onClick={() => void remove()}>
            Remove PIN
          </button>
        )}
      </div>
      {status !== null && (
        <p class="status" role="status">
          {status}
        </p>
      )}
    </Form>
  );
}
