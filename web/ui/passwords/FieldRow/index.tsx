// One labelled value of the item view with its link buttons.
import type { ComponentChildren } from "preact";

export interface FieldRowProps {
  label: string;
  /** What the value's text is called for assistive technology, when it differs from the text. */
  valueName?: string;
  children?: ComponentChildren;
  actions?: ComponentChildren;
}

export function FieldRow({ label, valueName, children, actions }: FieldRowProps) {
  return (
    <div class="field">
      <span class="label">{label}</span>
      <span class="value" aria-label={valueName}>
        {children}
      </span>
      {actions}
    </div>
  );
}
