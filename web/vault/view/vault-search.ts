// Searching items: the query, trimmed and lower-cased, must occur in the item's title, username or
// the address of one of its site rules. The lower-cased text of a value is made once and kept with
// the value while the value cannot change (the view's values are frozen), so a keystroke costs a
// scan of kept texts, not a rebuild of them.
import { itemUris, type AnyItemValue } from "../../items";
import type { VaultItem } from "./vault-view";

const kept = new WeakMap<AnyItemValue, string>();

function makeSearchText(value: AnyItemValue): string {
  const username = Object.hasOwn(value.fields, "username") ? value.fields["username"] : "";
  return [value.title, username ?? "", ...itemUris(value).map((rule) => rule.uri)].join("\n").toLowerCase();
}

/** The lower-cased text a query is looked for in. */
export function searchText(value: AnyItemValue): string {
  const known = kept.get(value);
  if (known !== undefined) return known;
  const made = makeSearchText(value);
  if (Object.isFrozen(value)) kept.set(value, made);
  return made;
}

/** The query as it is compared: text, trimmed, lower-cased; none is the empty text. */
export function searchQuery(query: unknown): string {
  return (query === undefined || query === null ? "" : String(query)).trim().toLowerCase();
}

/** The items that match, in their order; an empty or blank query gives every item (a new list). */
export function searchItems<T extends Pick<VaultItem, "value">>(items: readonly T[], query: unknown): T[] {
  const wanted = searchQuery(query);
  if (wanted === "") return [...items];
  return items.filter((item) => searchText(item.value).includes(wanted));
}
