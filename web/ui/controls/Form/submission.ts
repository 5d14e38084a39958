// What a form does on submission, worked out from its controls (the rules of HTML's implicit
// submission and constraint validation), for groups that are not <form> elements.

/** Marks a form's group, so that each control finds its own form even in a nested one. */
export const FORM_ROLE = "form";

/** The one-line fields in which Enter submits. */
const ENTER_SUBMITS = new Set([
  "text", "search", "url", "tel", "email", "password", "date", "month", "week", "time", "datetime-local", "number",
]);

export function submitsOnEnter(field: HTMLInputElement): boolean {
  return ENTER_SUBMITS.has(field.type);
}

/** Whether `control` is one of `group`'s own, not of a form nested in it. */
export function belongsTo(control: Element, group: HTMLElement): boolean {
  return control.closest(`[role="${FORM_ROLE}"]`) === group;
}

function ownControls(group: HTMLElement, selector: string): HTMLElement[] {
  return [...group.querySelectorAll<HTMLElement>(selector)].filter((control) => belongsTo(control, group));
}

/**
 * The button Enter clicks: the group's first submit button (even when it is disabled, which then
 * blocks Enter). Without one, Enter submits only when the group has a single one-line field
 * ("no-button"); with several it does nothing ("none").
 */
export function defaultButtonOf(group: HTMLElement): HTMLButtonElement | HTMLInputElement | "no-button" | "none" {
  const buttons = ownControls(group, "button, input[type=submit]") as (HTMLButtonElement | HTMLInputElement)[];
  const button = buttons.find((candidate) => candidate.type === "submit");
  if (button) return button;
  const fields = ownControls(group, "input").filter((field) => submitsOnEnter(field as HTMLInputElement));
  return fields.length > 1 ? "none" : "no-button";
}

/** The first of the group's own controls whose value fails its constraints (disabled ones are not checked). */
export function firstInvalidControl(group: HTMLElement): HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement | null {
  const controls = ownControls(group, "input, select, textarea") as (HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement)[];
  return controls.find((control) => !control.checkValidity()) ?? null;
}
