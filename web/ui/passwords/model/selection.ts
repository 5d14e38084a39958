// The row selection of the Passwords tab: plain, Ctrl and Shift clicks.

export interface Selection {
  selected: ReadonlySet<string>;
  /** The last row clicked without Shift: the start of a Shift range. */
  anchor: string | null;
}

export const NO_SELECTION: Selection = { selected: new Set(), anchor: null };

export interface ClickKeys {
  shift: boolean;
  /** Ctrl, or the Command key. */
  toggle: boolean;
}

export interface ClickOutcome {
  selection: Selection;
  /** The item to show in the detail pane; null closes it. */
  open: string | null;
}

export function clickRow(selection: Selection, id: string, keys: ClickKeys, results: readonly { id: string }[]): ClickOutcome {
  if (keys.shift && selection.anchor !== null) {
    const from = results.findIndex((row) => row.id === selection.anchor);
    const to = results.findIndex((row) => row.id === id);
    if (from >= 0 && to >= 0) {
      const [low, high] = from <= to ? [from, to] : [to, from];
      const range = new Set(results.slice(low, high + 1).map((row) => row.id));
      return { selection: { selected: range, anchor: selection.anchor }, open: null };
    }
  }
  if (keys.toggle && !keys.shift) {
    const selected = new Set(selection.selected);
    if (selected.has(id)) selected.delete(id);
    else selected.add(id);
    const only = selected.size === 1 ? [...selected][0]! : null;
    return { selection: { selected, anchor: id }, open: only };
  }
  return { selection: { selected: new Set([id]), anchor: id }, open: id };
}

/** Starting a drag: the ids it carries, and the selection after it starts. */
export function dragStart(selection: Selection, id: string): { ids: string[]; selection: Selection } {
  if (selection.selected.has(id)) return { ids: [...selection.selected], selection };
  return { ids: [id], selection: { selected: new Set([id]), anchor: selection.anchor } };
}
