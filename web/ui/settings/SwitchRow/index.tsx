// A check box with its label and an explanation under it.
import type { ComponentChildren } from "preact";

export interface SwitchRowProps {
  checked: boolean;
  disabled: boolean;
  onChange(checked: boolean): void;
  label: string;
  children?: ComponentChildren;
}

export function SwitchRow({ checked, disabled, onChange, label, children }: SwitchRowProps) {
  return (
    <label class="switchrow">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(event) => {
          const next = event.currentTarget.checked;
          // The box shows what the owner says, not the click: it follows once the change is made.
          event.currentTarget.checked = checked;
          onChange(next);
        }}
      />{" "}
      {label}
      <small class="muted">{children}</small>
    </label>
  );
}
