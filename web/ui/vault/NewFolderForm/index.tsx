// The Vault tab's form for a new list or a new file folder, saying where it will go.
import { useFocusAtStart } from "../../account/use-focus-at-start";
import { Form } from "../../controls";

export type NewFolderKind = "list" | "folder";

export interface NewFolderFormProps {
  kind: NewFolderKind;
  /** "Inside <folder>" or "In <vault>". */
  place: string;
  name: string;
  setName(name: string): void;
  busy: boolean;
  onCreate(): void;
  onCancel(): void;
}

export function NewFolderForm({ kind, place, name, setName, busy, onCreate, onCancel }: NewFolderFormProps) {
  const field = useFocusAtStart<HTMLInputElement>();
  const blank = name.trim() === "";
  return (
    <Form
      aria-label={kind === "list" ? "New list" : "New file folder"}
      onSubmit={(event) => {
        event.preventDefault();
        if (!blank && !busy) onCreate();
      }}
    >
      <label>
        {kind === "list" ? "List name" : "Folder name"}
        <input ref={field} required value={name} onInput={(event) => setName(event.currentTarget.value)} />
      </label>
      <p class="small muted">{place}</p>
      <div class="row">
        <button type="submit" disabled={busy || blank}>
          Create
        </button>
        <button type="button" class="link" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </Form>
  );
}
