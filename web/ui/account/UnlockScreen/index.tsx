// The locked window: the PIN of this computer or the master password, the phone, or signing out.
import { useState } from "preact/hooks";
import type { UnlockScreenProps } from "../../frame/screen-props";
import { PhoneUnlockButton } from "../PhoneUnlockButton";
import { SignOutLink } from "../SignOutLink";
import { UnlockPasswordForm } from "../UnlockPasswordForm";
import { UnlockPinForm } from "../UnlockPinForm";

export function UnlockScreen({ st, busy, run, onDone, problem }: UnlockScreenProps) {
  // Chosen once, for the life of the screen: a PIN failure does not bring the PIN form back.
  const [passwordChosen, setPasswordChosen] = useState(false);
  const hasPin = "pin" in st && st.pin === true;
  const screen = { st, busy, run, onDone };
  return (
    <>
      {hasPin && !passwordChosen ? (
        <UnlockPinForm {...screen} onUsePassword={() => setPasswordChosen(true)} />
      ) : (
        <UnlockPasswordForm {...screen} problem={problem} />
      )}
      <PhoneUnlockButton {...screen} />
      <SignOutLink busy={busy} run={run} onDone={onDone} />
    </>
  );
}
