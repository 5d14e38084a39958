// The form that takes a card's names while the code is renamed.
import { useState } from "preact/hooks";
import { useBusy } from "../busy-flag";
import type { CardRow } from "../shown-list";
import { Form } from "../../controls";

export function CodeRenameForm({ row, onSave, onCancel }: {
  row: CardRow;
  onSave: (name: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(row.name);
  const busy = useBusy();
  return (
    <Form
      class="auth-rename"
      aria-label={`Rename ${row.name}`}
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim() !== "") onSave(name);
      }}
    >
      <input
        aria-label="New name"
        value={name}
        maxLength={200}
        autoFocus
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit" disabled={busy || name.trim() === ""}>
        Save
      </button>
      <button type="button" class="secondary" onClick={onCancel}>
        Cancel
      </button>
    </Form>
  );
}
