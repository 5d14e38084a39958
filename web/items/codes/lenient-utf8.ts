/** Thrown when a lead byte and its followers name a value past U+10FFFF. */
export class TextOutOfRange extends Error {}

/**
 * The forgiving UTF-8 reading that export payloads get: the lead byte alone decides the length,
 * follower bytes give their low six bits unchecked, a stray byte stands for itself, and a
 * sequence cut off at the end gives U+FFFD and ends the text.
 */
export function lenientUtf8(bytes: Uint8Array): string {
  let out = "";
  let i = 0;
  while (i < bytes.length) {
    const lead = bytes[i++]!;
    let followers: number;
    let value: number;
    if (lead >= 0xf0) [followers, value] = [3, lead & 0x07];
    else if (lead >= 0xe0) [followers, value] = [2, lead & 0x0f];
    else if (lead >= 0xc0) [followers, value] = [1, lead & 0x1f];
    else [followers, value] = [0, lead];
    if (i + followers > bytes.length) return out + "\uFFFD";
    for (let k = 0; k < followers; k++) value = (value << 6) | (bytes[i++]! & 0x3f);
    if (value > 0x10ffff) throw new TextOutOfRange();
    out += String.fromCodePoint(value);
  }
  return out;
}
