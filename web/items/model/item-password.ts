import { historyLimit, isCurrent, isoTime, type AnyItemValue } from "./item-value";
import { migrateItem } from "./migrate";

/**
 * Sets a login's password, moving a changed, non-empty old one to the front of the history.
 * A value from a newer client comes back unchanged: this client cannot write it anyway.
 */
export function setItemPassword(value: unknown, password: string, time: number | Date = Date.now()): AnyItemValue {
  const item = migrateItem(value, time);
  if (!isCurrent(item)) return item;
  const old = Object.hasOwn(item.fields, "password") ? item.fields["password"]! : "";
  if (old === password) return item;
  const changedAt = isoTime(time);
  const history = old !== "" ? [{ password: old, changedAt }, ...item.history].slice(0, historyLimit) : item.history;
  return { ...item, fields: { ...item.fields, password }, history, updatedAt: changedAt };
}
