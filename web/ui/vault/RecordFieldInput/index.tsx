// One template field of the record form: a three-line box, a date picker, or a one-line field that
// is a password field for secrets, with its "Show"/"Hide" link.
import { useId } from "preact/hooks";
import type { FormField } from "../model/record-form";

export interface RecordFieldInputProps {
  field: FormField;
  clear: boolean;
  onToggle(): void;
  onInput(value: string): void;
}

export function RecordFieldInput({ field, clear, onToggle, onInput }: RecordFieldInputProps) {
  const inputId = useId();
  if (field.kind === "multiline") {
    return (
      <label>
        {field.label}
        <textarea rows={3} autocomplete="off" value={field.value} onInput={(event) => onInput(event.currentTarget.value)} />
      </label>
    );
  }
  if (field.kind === "secret") {
    // The link sits beside the field, outside its label, so the label names the field alone.
    return (
      <div class="secretfield">
        <label for={inputId}>{field.label}</label>
        <span class="inputrow">
          <input id={inputId} type={clear ? "text" : "password"} autocomplete="off" value={field.value} onInput={(event) => onInput(event.currentTarget.value)} />
          <button type="button" class="link" aria-label={`${clear ? "Hide" : "Show"} ${field.label}`} onClick={onToggle}>
            {clear ? "Hide" : "Show"}
          </button>
        </span>
      </div>
    );
  }
  return (
    <label>
      {field.label}
      <input type={field.kind === "date" ? "date" : "text"} autocomplete="off" value={field.value} onInput={(event) => onInput(event.currentTarget.value)} />
    </label>
  );
}
