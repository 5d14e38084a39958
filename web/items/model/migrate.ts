import { isoTime, type AnyItemValue, type ItemValue, type NewerItemValue, type SiteRule } from "./item-value";
import { normaliseItem } from "./normalise";

/** Moves a version-1 value to version 2; a value of version 2 or newer comes back normalised. */
export function migrateItem(value: unknown, time: number | Date = Date.now()): ItemValue | NewerItemValue {
  const normal = normaliseItem(value);
  if (normal.v !== undefined) return normal;
  const fields = { ...normal.fields };
  let uris: SiteRule[] = [];
  if (normal.type === "login") {
    const url = Object.hasOwn(fields, "url") ? fields["url"]!.trim() : "";
    if (url !== "") uris = [{ uri: url, match: "domain" }];
    delete fields["url"];
  }
  return normaliseItem({ ...normal, v: 2, fields, uris, updatedAt: isoTime(time) }) as ItemValue;
}

/** The site rules of a value of any version: a version-1 login's `url` counts as a domain rule. */
export function itemUris(value: AnyItemValue): SiteRule[] {
  if (value.v !== undefined) return value.uris;
  if (value.type !== "login") return [];
  const url = Object.hasOwn(value.fields, "url") ? value.fields["url"]!.trim() : "";
  return url !== "" ? [{ uri: url, match: "domain" }] : [];
}
