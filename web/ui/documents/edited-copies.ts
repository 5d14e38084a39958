// Which edited copy the documents view asks about when the folder's listing arrives.
import type { PendingEdit } from "../../documents";
import type { EditedCopy } from "./use-copy-watch";

/** The first copy the core reports changed that was not answered in this view. */
export function changedCopyToAsk(edits: readonly PendingEdit[], answered: ReadonlySet<string>): EditedCopy | null {
  const edit = edits.find((e) => e.changed && !answered.has(e.path));
  return edit ? { id: edit.id, name: edit.name, path: edit.path, kind: "copy" } : null;
}

/** The first copy still open and unchanged, to be watched when nothing else is. */
export function unchangedCopyToWatch(edits: readonly PendingEdit[]): EditedCopy | null {
  const edit = edits.find((e) => !e.changed);
  return edit ? { id: edit.id, name: edit.name, path: edit.path, kind: "copy" } : null;
}
