// What the quick-search window may ask of the main window's core, and what it gets back.

export const quickTypes: readonly string[] = ["status", "list", "item", "copy", "typeIn"];

/** The message itself when the quick window may send it; otherwise a type no handler holds. */
export function quickFilter(msg: unknown): unknown {
  const type = (msg as { type?: unknown } | null | undefined)?.type;
  if (msg !== null && typeof msg === "object" && typeof type === "string" && quickTypes.includes(type)) return msg;
  return { type: "not_for_quick" };
}

interface CopyableField {
  field?: unknown;
  label?: unknown;
  secret?: unknown;
}

// The quick window shows an item only to pick the field to copy or type; the value itself is fetched
// by the copy or type request inside the main window. So an item answer bound for it carries field
// names only: no password, user name, notes or passkeys cross into the other window.
export function quickItemView(detail: unknown): unknown {
  if (detail === null || typeof detail !== "object") return detail;
  const item = detail as Record<string, unknown>;
  const fields = Array.isArray(item.fields) ? (item.fields as CopyableField[]) : [];
  return {
    id: item.id,
    title: item.title,
    type: item.type,
    fillOnly: item.fillOnly,
    totp: item.totp,
    fields: fields.map(({ field, label, secret }) => ({ field, label, secret })),
  };
}
