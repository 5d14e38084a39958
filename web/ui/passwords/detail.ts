// What the Passwords tab's detail pane shows.
import type { View } from "../frame/screen-props";

export type Detail = { view: "item"; id: string } | { view: "edit"; id: string | null; folderId: string | null } | null;

/** The detail for a screen's `setView`: "list" closes the pane. */
export function detailOfView(view: View, current: Detail): Detail {
  if (view.name === "item" && view.id) return { view: "item", id: view.id };
  if (view.name === "edit") return { view: "edit", id: view.id ?? null, folderId: current?.view === "edit" ? current.folderId : null };
  return null;
}
