// The record form's model: which kinds a new record may take, the fields of a kind, and what a
// change of kind keeps.
import { itemTemplates, templateGroups, type ItemTemplate, type TemplateFieldKind } from "../../../items";

export interface FormField {
  key: string;
  label: string;
  kind: TemplateFieldKind;
  value: string;
}

export interface KindGroup {
  label: string;
  kinds: { type: string; label: string }[];
}

// Logins are made on the Passwords tab, the only place that lists them.
const LEFT_OUT: readonly string[] = ["login"];

const noteTemplate = itemTemplates.find((template) => template.type === "note")!;

/** The visible template of a kind, or the note's. */
export function templateOf(kind: string): ItemTemplate {
  return itemTemplates.find((template) => template.type === kind && template.hidden !== true) ?? noteTemplate;
}

/** The kinds a new record can take, under their group headings ("Common" starred). */
export function kindGroups(): KindGroup[] {
  return templateGroups()
    .map((group) => ({
      label: group.label === "Common" ? "★ Common" : group.label,
      kinds: group.templates.filter((t) => !LEFT_OUT.includes(t.type)).map((t) => ({ type: t.type, label: t.label })),
    }))
    .filter((group) => group.kinds.length > 0);
}

/** The kind a new record starts as: the one asked for when it can be chosen, else a note. */
export function startingKind(kind: string | undefined): string {
  return kind !== undefined && kindGroups().some((group) => group.kinds.some((k) => k.type === kind)) ? kind : "note";
}

/** The kind's fields, each keeping the value of the field with the same key in `previous`. */
export function fieldsOfKind(kind: string, previous: readonly FormField[] = []): FormField[] {
  const values = new Map(previous.map((field) => [field.key, field.value]));
  return templateOf(kind).fields.map((field) => ({ ...field, value: values.get(field.key) ?? "" }));
}

/** The map `vaultSave` takes: each field's key to its value. */
export function fieldValues(fields: readonly FormField[]): Record<string, string> {
  return Object.fromEntries(fields.map((field) => [field.key, field.value]));
}
