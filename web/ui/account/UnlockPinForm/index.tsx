// Unlocking with the PIN set up on this computer.
import { useState } from "preact/hooks";
import type { AccountScreenProps } from "../../frame/screen-props";
import { type CoreStatus, useCallCore } from "../../seam";
import { UnlockGreeting } from "../UnlockGreeting";
import { useFocusAtStart } from "../use-focus-at-start";
import { Form } from "../../controls";

export interface UnlockPinFormProps extends AccountScreenProps {
  onUsePassword(): void;
}

export function UnlockPinForm({ st, busy, run, onDone, onUsePassword }: UnlockPinFormProps) {
  const callCore = useCallCore();
  const [pin, setPin] = useState("");
  const field = useFocusAtStart<HTMLInputElement>();
  const submit = async (event: Event) => {
    event.preventDefault();
    const answer = await run(() => callCore<CoreStatus>("unlockPin", { pin }));
    // Emptied whether or not it worked, so a wrong PIN is never half-kept for the next try.
    setPin("");
    if (answer) onDone(answer);
  };
  return (
    <Form aria-label="Unlock with PIN" onSubmit={submit}>
      <UnlockGreeting email={st.email} />
      <label>
        PIN
        <input
          ref={field}
          type="password"
          inputMode="numeric"
          autocomplete="off"
          required
          value={pin}
          onInput={(event) => setPin(event.currentTarget.value)}
        />
      </label>
      <div class="row">
        <button type="submit" disabled={busy}>
          Unlock
        </button>
        <button type="button" class="link" onClick={onUsePassword}>
          Use the master password instead
        </button>
      </div>
    </Form>
  );
}
