// Dropping dragged rows onto a list tile: which ids move, and the sentence afterwards.

/** The drag data type of password (and code) rows: a JSON array of item ids. */
export const ITEMS_DRAG_TYPE = "text/corvanith-items";

/** The ids in a drag's data; anything unreadable is an empty list. */
export function draggedIds(data: string): string[] {
  try {
    const parsed: unknown = JSON.parse(data);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

/** A dragged row as the drop reads it; rows of other tabs may say they cannot be moved. */
export interface MovableRow {
  id: string;
  folderId: string;
  canEdit?: boolean;
}

/** The known, movable rows among the ids that are not already in the target list, in drag order. */
export function idsToMove(ids: readonly string[], rows: readonly MovableRow[], targetId: string): string[] {
  const byId = new Map(rows.map((row) => [row.id, row]));
  const seen = new Set<string>();
  return ids.filter((id) => {
    const row = byId.get(id);
    if (!row || seen.has(id) || row.folderId === targetId || row.canEdit === false) return false;
    seen.add(id);
    return true;
  });
}

export function movedSentence(count: number, path: string | undefined): string {
  return `Moved ${count} ${count === 1 ? "password" : "passwords"} to ${path ?? "that list"}.`;
}

export function selectedSentence(count: number): string {
  return `${count} passwords selected. Drag them onto a list to move them.`;
}
