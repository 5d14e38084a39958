// Creates or changes a login. Enter in any one-line field saves it (the list picker's fields too).
import { useEffect, useRef, useState } from "preact/hooks";
import type { View } from "../../frame/screen-props";
import type { Run } from "../../frame/run";
import { useCallCore } from "../../seam";
import { ListPicker, type MadeList } from "../ListPicker";
import type { ItemDetail, ListEntry } from "../types";
import { Form } from "../../controls";

export interface ItemEditProps {
  id: string | null;
  startFolder: string | null;
  busy: boolean;
  run: Run;
  setView(view: View): void;
}

export interface LoginForm {
  title: string;
  username: string;
  password: string;
  uri: string;
  notes: string;
  folderId: string;
}

/** The form's first values: the item's when editing, else empty texts in the starting list. */
export function startingForm(item: ItemDetail | null, folders: readonly ListEntry[], startFolder: string | null): LoginForm {
  if (item) {
    return {
      title: item.title === "(untitled)" ? "" : item.title,
      username: item.username,
      password: item.password ?? "",
      uri: item.uris[0] ?? "",
      notes: item.notes,
      folderId: item.folderId,
    };
  }
  const folderId = folders.some((folder) => folder.id === startFolder) ? startFolder! : (folders[0]?.id ?? "");
  return { title: "", username: "", password: "", uri: "", notes: "", folderId };
}

const GENERATE = { kind: "password", length: 20, classes: { symbols: true } } as const;

export function ItemEdit({ id, startFolder, busy, run, setView }: ItemEditProps) {
  const callCore = useCallCore();
  const [form, setForm] = useState<LoginForm | null>(null);
  const [folders, setFolders] = useState<ListEntry[]>([]);
  const [shown, setShown] = useState(false);
  const titleField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    void run(() => Promise.all([callCore<ListEntry[]>("folders"), id ? callCore<ItemDetail>("item", { id }) : Promise.resolve(null)])).then(
      (answer) => {
        if (!live || !answer) return;
        const [rows, item] = answer;
        setFolders(rows);
        setForm(startingForm(item, rows, startFolder));
      },
    );
    return () => {
      live = false;
    };
  }, [id]);

  const loaded = form !== null;
  useEffect(() => {
    if (loaded) titleField.current?.focus();
  }, [loaded]);

  if (!form) return <p class="muted">Loading…</p>;

  const set = (change: Partial<LoginForm>) => setForm((was) => (was ? { ...was, ...change } : was));
  const text = (name: "title" | "username" | "uri" | "notes") => ({
    value: form[name],
    onInput: (event: { currentTarget: HTMLInputElement | HTMLTextAreaElement }) => set({ [name]: event.currentTarget.value }),
  });

  const generate = async () => {
    const answer = await run(() => callCore<{ value: string }>("generate", GENERATE));
    if (!answer) return;
    set({ password: answer.value });
    setShown(true);
  };

  const save = async () => {
    const saved = await run(() => callCore<string>("itemSave", { ...(id ? { id } : {}), ...form }));
    if (saved !== undefined) setView({ name: "item", id: saved });
  };

  const make = (name: string, parentId: string | null) =>
    run(() => callCore<MadeList>("folderCreate", parentId ? { name, parentId } : { name }));

  const heading = id ? "Edit login" : "New login";
  return (
    <Form
      aria-label={heading}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <button type="button" class="link" onClick={() => setView(id ? { name: "item", id } : { name: "list" })}>
        ‹ Back
      </button>
      <h3>{heading}</h3>
      <label>
        Name
        <input ref={titleField} required {...text("title")} />
      </label>
      <label>
        Username
        <input autocomplete="off" {...text("username")} />
      </label>
      <label>
        Password
        <input
          type={shown ? "text" : "password"}
          autocomplete="new-password"
          value={form.password}
          onInput={(event) => set({ password: event.currentTarget.value })}
        />
      </label>
      <div class="row">
        <button type="button" class="secondary" disabled={busy} onClick={() => void generate()}>
          Generate
        </button>
        <button type="button" class="link" onClick={() => setShown(!shown)}>
          {shown ? "Hide" : "Show"}
        </button>
      </div>
      <label>
        Website
        <input placeholder="https://example.com" autocomplete="off" {...text("uri")} />
      </label>
      <label>
        Notes
        <textarea rows={3} {...text("notes")} />
      </label>
      {folders.length > 0 && (
        <ListPicker
          folders={folders}
          value={form.folderId}
          onChange={(folderId) => set({ folderId })}
          onFolders={setFolders}
          make={make}
          busy={busy}
        />
      )}
      <button type="submit" disabled={busy}>
        Save
      </button>
    </Form>
  );
}
