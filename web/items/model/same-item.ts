import { normaliseItem } from "./normalise";

/** Whether two values are the same item once normalised, whatever their members' order. */
export function sameItem(a: unknown, b: unknown): boolean {
  return sortedJson(normaliseItem(a)) === sortedJson(normaliseItem(b));
}

function sortedJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(sortedJson).join(",")}]`;
  if (typeof value === "object" && value !== null) {
    // Default sort compares UTF-16 code units, as wanted.
    const keys = Object.keys(value).sort();
    return `{${keys.map((k) => `${JSON.stringify(k)}:${sortedJson((value as Record<string, unknown>)[k])}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}
