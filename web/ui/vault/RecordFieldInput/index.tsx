// One template field of the record form: a three-line box, a date picker, or a one-line field that
// is a password field for secrets, with its "Show"/"Hide" link.
import type { FormField } from "../model/record-form";

export interface RecordFieldInputProps {
  field: FormField;
  clear: boolean;
  onToggle(): void;
  onInput(value: string): void;
}

export function RecordFieldInput({ field, clear, onToggle, onInput }: RecordFieldInputProps) {
  if (field.kind === "multiline") {
    return (
      <label>
        {field.label}
        <textarea rows={3} autocomplete="off" value={field.value} onInput={(event) => onInput(event.currentTarget.value)} />
      </label>
    );
  }
  const type = field.kind === "secret" ? (clear ? "text" : "password") : field.kind === "date" ? "date" : "text";
  return (
    <>
      <label>
        {field.label}
        <input type={type} autocomplete="off" value={field.value} onInput={(event) => onInput(event.currentTarget.value)} />
      </label>
      {field.kind === "secret" && (
        <button type="button" class="link" aria-label={`${clear ? "Hide" : "Show"} ${field.label}`} onClick={onToggle}>
          {clear ? "Hide" : "Show"}
        </button>
      )}
    </>
  );
}
