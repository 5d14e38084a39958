// Creates a record from a template or changes one, custom fields included. Secrets live only in
// the inputs' values, never in the markup.
import { useEffect, useRef, useState } from "preact/hooks";
import type { Run } from "../../frame/run";
import { useCallCore } from "../../seam";
import { type FormField, fieldValues, fieldsOfKind, kindGroups, startingKind } from "../model/record-form";
import { toggled } from "../model/toggled";
import type { CustomField, RecordDetail } from "../model/types";
import { RecordFieldInput } from "../RecordFieldInput";
import { templateWarning } from "../RecordView";
import { Form } from "../../controls";

export interface RecordEditProps {
  /** The record to change; absent for a new one. */
  id?: string;
  /** The kind a new record starts as. */
  type?: string;
  /** The list a new record goes into. */
  folderId: string;
  busy: boolean;
  run: Run;
  done(id: string): void;
  cancel(): void;
}

interface RecordForm {
  kind: string;
  folderId: string;
  title: string;
  fields: FormField[];
  custom: CustomField[];
}

function newForm(type: string | undefined, folderId: string): RecordForm {
  const kind = startingKind(type);
  return { kind, folderId, title: "", fields: fieldsOfKind(kind), custom: [] };
}

function formOf(record: RecordDetail): RecordForm {
  return {
    kind: record.type,
    folderId: record.folderId,
    title: record.title,
    fields: record.fields.map((field) => ({ ...field })),
    custom: record.custom.map((custom) => ({ ...custom })),
  };
}

export function RecordEdit({ id, type, folderId, busy, run, done, cancel }: RecordEditProps) {
  const callCore = useCallCore();
  const [form, setForm] = useState<RecordForm | null>(() => (id === undefined ? newForm(type, folderId) : null));
  // Keys of secret fields and indexes of custom rows shown in clear.
  const [clear, setClear] = useState<ReadonlySet<string>>(new Set());
  const nameField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (id === undefined) return;
    let live = true;
    void run(() => callCore<RecordDetail>("vaultItem", { id })).then((answer) => {
      if (live && answer) setForm(formOf(answer));
    });
    return () => {
      live = false;
    };
  }, [id]);

  const loaded = form !== null;
  useEffect(() => {
    if (loaded) nameField.current?.focus();
  }, [loaded]);

  if (!form) return <p class="muted">Loading…</p>;

  const set = (change: (was: RecordForm) => RecordForm) => setForm((was) => (was ? change(was) : was));
  const setField = (key: string, value: string) =>
    set((was) => ({ ...was, fields: was.fields.map((field) => (field.key === key ? { ...field, value } : field)) }));
  const setCustom = (index: number, change: Partial<CustomField>) =>
    set((was) => ({ ...was, custom: was.custom.map((row, at) => (at === index ? { ...row, ...change } : row)) }));
  const toggleClear = (key: string) => setClear((was) => toggled(was, key));

  const save = async () => {
    const saved = await run(() =>
      callCore<string>("vaultSave", {
        ...(id !== undefined ? { id } : {}),
        folderId: form.folderId,
        kind: form.kind,
        title: form.title,
        fields: fieldValues(form.fields),
        custom: form.custom,
      }),
    );
    if (saved !== undefined) done(saved);
  };

  const heading = id !== undefined ? "Edit item" : "New item";
  const warning = templateWarning(form.kind);
  return (
    <Form
      aria-label={heading}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <h3>{heading}</h3>
      {id === undefined && (
        <label>
          Kind
          <select
            value={form.kind}
            onChange={(event) => {
              const kind = event.currentTarget.value;
              set((was) => ({ ...was, kind, fields: fieldsOfKind(kind, was.fields) }));
            }}
          >
            {kindGroups().map((group) => (
              <optgroup key={group.label} label={group.label}>
                {group.kinds.map((kind) => (
                  <option key={kind.type} value={kind.type}>
                    {kind.label}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </label>
      )}
      <label>
        Name
        <input ref={nameField} required autocomplete="off" value={form.title} onInput={(event) => set((was) => ({ ...was, title: event.currentTarget.value }))} />
      </label>
      {warning && <p class="notice small">{warning}</p>}
      {form.fields.map((field) => (
        <RecordFieldInput
          key={field.key}
          field={field}
          clear={clear.has(field.key)}
          onToggle={() => toggleClear(field.key)}
          onInput={(value) => setField(field.key, value)}
        />
      ))}
      {form.custom.map((row, index) => (
        <div class="row custom" key={index}>
          <input aria-label="Field name" placeholder="Field name" autocomplete="off" value={row.name} onInput={(event) => setCustom(index, { name: event.currentTarget.value })} />
          <input
            aria-label="Field value"
            placeholder="Value"
            autocomplete="off"
            type={row.hidden ? "password" : "text"}
            value={row.value}
            onInput={(event) => setCustom(index, { value: event.currentTarget.value })}
          />
          <label class="inline">
            <input type="checkbox" checked={row.hidden} onChange={(event) => setCustom(index, { hidden: event.currentTarget.checked })} />
            Hidden
          </label>
          <button
            type="button"
            class="link danger"
            onClick={() => set((was) => ({ ...was, custom: was.custom.filter((_, at) => at !== index) }))}
          >
            Remove
          </button>
        </div>
      ))}
      <button type="button" class="link" onClick={() => set((was) => ({ ...was, custom: [...was.custom, { name: "", value: "", hidden: false }] }))}>
        Add a field
      </button>
      <div class="row">
        <button type="submit" disabled={busy}>
          Save
        </button>
        <button type="button" class="link" onClick={cancel}>
          Cancel
        </button>
      </div>
    </Form>
  );
}
