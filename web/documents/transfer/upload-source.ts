// What an upload reads from: a file the user picked (read by byte ranges, never whole) or bytes
// already in memory (a document copy read back from the shell).

/** A picked file as it travels in a message: a `File`, or anything with the same four members. */
export interface PickedFile {
  readonly name: string;
  /** The MIME type; may be empty. */
  readonly type: string;
  readonly size: number;
  slice(start: number, end: number): { arrayBuffer(): Promise<ArrayBuffer> };
}

export type UploadSource = PickedFile | Uint8Array;

export function isPickedFile(value: unknown): value is PickedFile {
  if (typeof value !== "object" || value === null) return false;
  const file = value as Partial<Record<keyof PickedFile, unknown>>;
  return (
    typeof file.name === "string" &&
    typeof file.type === "string" &&
    typeof file.size === "number" &&
    Number.isSafeInteger(file.size) &&
    file.size >= 0 &&
    typeof file.slice === "function"
  );
}

export function sourceSize(source: UploadSource): number {
  return source instanceof Uint8Array ? source.length : source.size;
}

/** The bytes from `start` up to `end`; bytes in memory are viewed, not copied. */
export async function readRange(source: UploadSource, start: number, end: number): Promise<Uint8Array> {
  if (source instanceof Uint8Array) return source.subarray(start, end);
  return new Uint8Array(await source.slice(start, end).arrayBuffer());
}
