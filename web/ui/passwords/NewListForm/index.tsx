// The "New list" form of the Passwords tab.
import { useEffect, useRef } from "preact/hooks";
import { Form } from "../../controls";

export interface NewListFormProps {
  name: string;
  setName(name: string): void;
  busy: boolean;
  onCreate(): void;
  onCancel(): void;
}

export function NewListForm({ name, setName, busy, onCreate, onCancel }: NewListFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <Form
      aria-label="New list"
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim() !== "") onCreate();
      }}
    >
      <label>
        List name
        <input ref={field} required value={name} onInput={(event) => setName(event.currentTarget.value)} />
      </label>
      <div class="row">
        <button type="submit" disabled={busy || name.trim() === ""}>
          Create
        </button>
        <button type="button" class="link" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </Form>
  );
}
