// The form that takes a document's row while it is renamed.
import { useEffect, useRef } from "preact/hooks";
import { Form } from "../../controls";

export interface RenameFormProps {
  name: string;
  setName: (name: string) => void;
  busy: boolean;
  onSave: () => void;
  onCancel: () => void;
}

export function RenameForm({ name, setName, busy, onSave, onCancel }: RenameFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const blocked = busy || name.trim() === "";
  return (
    <Form
      class="doc rename"
      aria-label="Rename file"
      onSubmit={(event) => {
        event.preventDefault();
        if (!blocked) onSave();
      }}
    >
      <label class="grow">
        File name
        <input ref={field} value={name} onInput={(event) => setName(event.currentTarget.value)} />
      </label>
      <button type="submit" disabled={blocked}>
        Save
      </button>
      <button type="button" class="secondary" onClick={onCancel}>
        Cancel
      </button>
    </Form>
  );
}
