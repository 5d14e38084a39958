// Chooses the list a login is saved in, or makes a new one. Its fields sit inside the item form,
// so Enter in the new-list name saves the login; "Create list" is an ordinary button.
import { useEffect, useRef, useState } from "preact/hooks";
import { ancestorsOf } from "../list-tree-of";
import { ListTree } from "../ListTree";
import type { ListEntry } from "../types";

export interface MadeList {
  id: string;
  folders: ListEntry[];
}

export interface ListPickerProps {
  folders: readonly ListEntry[];
  value: string;
  onChange(id: string): void;
  onFolders(folders: ListEntry[]): void;
  make(name: string, parentId: string | null): Promise<MadeList | undefined>;
  busy: boolean;
}

export function ListPicker({ folders, value, onChange, onFolders, make, busy }: ListPickerProps) {
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set(ancestorsOf(folders, value)));
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState("");
  const [inside, setInside] = useState("");
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (creating) nameField.current?.focus();
  }, [creating]);

  const chosen = folders.find((folder) => folder.id === value);

  const pick = (row: ListEntry, hasChildren: boolean) => {
    onChange(row.id);
    if (!hasChildren) return;
    setOpen((was) => {
      const next = new Set(was);
      if (next.has(row.id)) next.delete(row.id);
      else next.add(row.id);
      return next;
    });
  };

  const cancel = () => {
    setCreating(false);
    setName("");
    setInside("");
  };

  const create = async () => {
    const made = await make(name, inside === "" ? null : inside);
    if (!made) return;
    onFolders(made.folders);
    onChange(made.id);
    setOpen((was) => new Set([...was, ...ancestorsOf(made.folders, made.id)]));
    cancel();
  };

  return (
    <div>
      <div class="list-picker" role="group" aria-label="Save in">
        <p class="small muted">
          Save in: <strong>{chosen?.name ?? "choose a list"}</strong>
        </p>
        <ListTree rows={folders} chosen={value} open={open} onPick={pick} />
      </div>
      {creating ? (
        <fieldset>
          <legend>New list</legend>
          <label>
            New list name
            <input ref={nameField} value={name} onInput={(event) => setName(event.currentTarget.value)} />
          </label>
          <label>
            Inside
            <select value={inside} onChange={(event) => setInside(event.currentTarget.value)}>
              <option value="">Top level</option>
              {folders.map((folder) => (
                <option key={folder.id} value={folder.id}>
                  {folder.name}
                </option>
              ))}
            </select>
          </label>
          <div class="row">
            <button type="button" disabled={busy || name.trim() === ""} onClick={() => void create()}>
              Create list
            </button>
            <button type="button" class="link" onClick={cancel}>
              Cancel
            </button>
          </div>
        </fieldset>
      ) : (
        <button type="button" class="link" onClick={() => setCreating(true)}>
          New list…
        </button>
      )}
    </div>
  );
}
