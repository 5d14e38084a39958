import type { AnyItemValue } from "./item-value";
import { normaliseItem } from "./normalise";

const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** The value kept beside the winner when a change lost a version conflict: "Bank (conflict 5 Mar)". */
export function conflictCopy(value: unknown, time: number | Date = Date.now()): AnyItemValue {
  const item = normaliseItem(value);
  const when = new Date(time);
  const title = `${item.title || "Untitled"} (conflict ${when.getUTCDate()} ${months[when.getUTCMonth()]})`;
  return { ...item, title };
}
