// libsodium's URL-safe no-padding base64 variant in plain TypeScript: the same text and bytes as
// sodium_bin2base64 / sodium_base642bin (checked against them in the tests), without the copies into
// and out of WebAssembly memory that made each libsodium.js call cost several microseconds.

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const ENCODE = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));
const DECODE = new Int8Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) DECODE[ALPHABET.charCodeAt(i)] = i;

const ascii = new TextDecoder("latin1");

export function encodeUrlSafeNoPadding(bytes: Uint8Array): string {
  const n = bytes.length;
  const out = new Uint8Array(Math.ceil((n * 4) / 3));
  let o = 0;
  let i = 0;
  for (; i + 2 < n; i += 3) {
    const v = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out[o++] = ENCODE[v >>> 18]!;
    out[o++] = ENCODE[(v >>> 12) & 63]!;
    out[o++] = ENCODE[(v >>> 6) & 63]!;
    out[o++] = ENCODE[v & 63]!;
  }
  if (n - i === 1) {
    const v = bytes[i]!;
    out[o++] = ENCODE[v >>> 2]!;
    out[o++] = ENCODE[(v & 3) << 4]!;
  } else if (n - i === 2) {
    const v = (bytes[i]! << 8) | bytes[i + 1]!;
    out[o++] = ENCODE[v >>> 10]!;
    out[o++] = ENCODE[(v >>> 4) & 63]!;
    out[o++] = ENCODE[(v & 15) << 2]!;
  }
  return ascii.decode(out);
}

function sextet(text: string, at: number): number {
  const code = text.charCodeAt(at);
  const value = code < 128 ? DECODE[code]! : -1;
  if (value < 0) throw new RangeError("not base64url");
  return value;
}

/** The number of bytes `text` decodes to: 3 per 4 characters, 1 or 2 for a final 2 or 3. */
function decodedLength(length: number): number {
  const rest = length % 4;
  if (rest === 1) throw new RangeError("not base64url");
  return ((length - rest) / 4) * 3 + (rest === 0 ? 0 : rest - 1);
}

/** Strict decoding: throws a RangeError for any character outside the alphabet, a length of 4n+1, or
 *  non-zero unused bits in the last character. */
export function decodeUrlSafeNoPadding(text: string): Uint8Array {
  const out = new Uint8Array(decodedLength(text.length));
  decodeUrlSafeNoPaddingInto(text, out, 0);
  return out;
}

/** The same strict decoding, written into `out` from `offset` (which must have room); returns the
 *  number of bytes written. On a refusal, part of the room may have been written. */
export function decodeUrlSafeNoPaddingInto(text: string, out: Uint8Array, offset: number): number {
  const length = text.length;
  const size = decodedLength(length);
  if (offset < 0 || offset + size > out.length) throw new RangeError("no room for the decoded bytes");
  const rest = length % 4;
  let o = offset;
  let i = 0;
  for (; i + 4 <= length; i += 4) {
    const c0 = text.charCodeAt(i);
    const c1 = text.charCodeAt(i + 1);
    const c2 = text.charCodeAt(i + 2);
    const c3 = text.charCodeAt(i + 3);
    if ((c0 | c1 | c2 | c3) > 127) throw new RangeError("not base64url");
    const a = DECODE[c0]!;
    const b = DECODE[c1]!;
    const c = DECODE[c2]!;
    const d = DECODE[c3]!;
    if ((a | b | c | d) < 0) throw new RangeError("not base64url");
    out[o++] = (a << 2) | (b >>> 4);
    out[o++] = ((b & 15) << 4) | (c >>> 2);
    out[o++] = ((c & 3) << 6) | d;
  }
  if (rest === 2) {
    const a = sextet(text, i);
    const b = sextet(text, i + 1);
    if ((b & 15) !== 0) throw new RangeError("not base64url");
    out[o] = (a << 2) | (b >>> 4);
  } else if (rest === 3) {
    const a = sextet(text, i);
    const b = sextet(text, i + 1);
    const c = sextet(text, i + 2);
    if ((c & 3) !== 0) throw new RangeError("not base64url");
    out[o++] = (a << 2) | (b >>> 4);
    out[o] = ((b & 15) << 4) | (c >>> 2);
  }
  return size;
}
