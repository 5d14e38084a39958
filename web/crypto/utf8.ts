// UTF-8 both ways. Decoding is strict: an invalid sequence is an error, never a replacement character,
// and a leading byte-order mark is kept as a character (so JSON parsing refuses it).

const encoder = new TextEncoder();
const strictDecoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

export function utf8Encode(text: string): Uint8Array {
  return encoder.encode(text);
}

/** Throws a TypeError on invalid UTF-8. */
export function utf8DecodeStrict(bytes: Uint8Array): string {
  return strictDecoder.decode(bytes);
}

/** Parses strict UTF-8 JSON; `undefined` when the bytes are not valid UTF-8 or not JSON. */
export function parseJsonBytes(bytes: Uint8Array): { value: unknown } | undefined {
  try {
    return { value: JSON.parse(utf8DecodeStrict(bytes)) as unknown };
  } catch {
    return undefined;
  }
}
