// A form without a <form> element. WebKitGTK hands every control that joins a <form> to its
// form-autofill signal, and the DOM wrappers made for it keep each control alive until the page
// is loaded again: every opening of a screen with a form left its controls in the web process.
// Controls in a plain group join no form, so a closed screen is freed. This keeps what a form
// does for the user: a submit button submits, Enter in a one-line field clicks the default
// button, and a field that fails its constraints says so instead of submitting.
import type { ComponentChildren, JSX } from "preact";
import { FORM_ROLE, belongsTo, defaultButtonOf, firstInvalidControl, submitsOnEnter } from "./submission";

export interface FormProps {
  "aria-label"?: string;
  class?: string;
  /** Called with a cancelable "submit" event, as a <form>'s handler would be. */
  onSubmit: (event: Event) => void;
  children?: ComponentChildren;
}

export function Form({ onSubmit, children, ...rest }: FormProps) {
  const submit = (group: HTMLElement) => {
    const invalid = firstInvalidControl(group);
    if (invalid) {
      // Shows the field's message and moves the focus to it.
      invalid.reportValidity();
      return;
    }
    onSubmit(new Event("submit", { cancelable: true }));
  };

  const onClick = (event: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    const group = event.currentTarget;
    const button = (event.target as Element | null)?.closest("button, input[type=submit]");
    if (!(button instanceof HTMLButtonElement || button instanceof HTMLInputElement)) return;
    if (button.type !== "submit" || button.disabled || !belongsTo(button, group)) return;
    event.preventDefault();
    submit(group);
  };

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLDivElement>) => {
    const group = event.currentTarget;
    const field = event.target;
    if (event.key !== "Enter" || event.isComposing || event.defaultPrevented) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (!(field instanceof HTMLInputElement) || !submitsOnEnter(field)) return;
    if (!belongsTo(field, group)) return;
    event.preventDefault();
    const button = defaultButtonOf(group);
    if (button === "none") return;
    if (button === "no-button") submit(group);
    else if (!button.disabled) button.click();
  };

  return (
    <div role={FORM_ROLE} {...rest} onClick={onClick} onKeyDown={onKeyDown}>
      {children}
    </div>
  );
}
