// What a key in the quick window's search field does.

export type QuickField = "password" | "username";

export type QuickKeyAction =
  | { kind: "hide" }
  | { kind: "move"; by: 1 | -1 }
  | { kind: "open" }
  | { kind: "act"; field: QuickField; type: boolean };

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

/** The action for a key, or null for keys the field handles itself. */
export function quickKeyAction(press: KeyPress, canType: boolean): QuickKeyAction | null {
  switch (press.key) {
    case "Escape":
      return { kind: "hide" };
    case "ArrowDown":
      return { kind: "move", by: 1 };
    case "ArrowUp":
      return { kind: "move", by: -1 };
    case "Enter":
      if (press.altKey) return { kind: "open" };
      return { kind: "act", field: press.shiftKey ? "username" : "password", type: press.ctrlKey && canType };
    default:
      return null;
  }
}

/** The selected index after a move: Down stops at the last row (none when there are no rows), Up at the first. */
export function movedSelection(selected: number, by: 1 | -1, rows: number): number {
  return by === 1 ? Math.min(selected + 1, rows - 1) : Math.max(selected - 1, 0);
}

/** The field to use: the wanted one when the item offers it, else its first. */
export function fieldToUse(fields: readonly { field: string }[], wanted: QuickField): string | null {
  return fields.some((field) => field.field === wanted) ? wanted : (fields[0]?.field ?? null);
}
