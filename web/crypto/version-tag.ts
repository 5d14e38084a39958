// Every versioned text format: "v1" and its parts joined by ".". A reader wants the exact part count.

export const VERSION_TAG = "v1";

/** The parts after the tag, or `undefined` when the text is not a `v1` text of exactly `count` parts. */
export function splitVersioned(text: unknown, count: number): string[] | undefined {
  if (typeof text !== "string") return undefined;
  const parts = text.split(".");
  if (parts.length !== count || parts[0] !== VERSION_TAG) return undefined;
  return parts.slice(1);
}

export function joinVersioned(...parts: string[]): string {
  return [VERSION_TAG, ...parts].join(".");
}
