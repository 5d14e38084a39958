// What the main page hands to the page that follows it in a new web process: the copies opened for
// editing. They outlive a lock (an edited copy is offered for saving when the documents view is
// next shown), so they must outlive the replacement of the process at lock too. The shell keeps the
// handover in its own memory for the next page's one "take_handover".
import { OpenCopies, type OpenCopy } from "../../documents";

export interface Handover {
  openCopies: OpenCopy[];
}

export function handoverOf(copies: OpenCopies): Handover {
  return { openCopies: copies.list() };
}

function isOpenCopy(value: unknown): value is OpenCopy {
  if (typeof value !== "object" || value === null) return false;
  const c = value as Record<string, unknown>;
  return (
    typeof c.id === "string" &&
    typeof c.path === "string" &&
    c.path !== "" &&
    typeof c.name === "string" &&
    typeof c.size === "number" &&
    Number.isFinite(c.size) &&
    typeof c.mtime === "number" &&
    Number.isFinite(c.mtime) &&
    typeof c.changed === "boolean"
  );
}

/** Takes in what the previous page handed over; answers how many copies it tracks again. */
export function restoreHandover(value: unknown, copies: OpenCopies): number {
  const list = typeof value === "object" && value !== null ? (value as { openCopies?: unknown }).openCopies : undefined;
  if (!Array.isArray(list)) return 0;
  let restored = 0;
  for (const copy of list) {
    if (!isOpenCopy(copy)) continue;
    copies.track({ id: copy.id, path: copy.path, name: copy.name, size: copy.size, mtime: copy.mtime, changed: copy.changed });
    restored++;
  }
  return restored;
}
