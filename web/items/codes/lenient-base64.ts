import { withoutTrailingPadding } from "./trailing-padding";

const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/**
 * Base64 as export links carry it after scanning and pasting: blanks are "+" lost to form
 * decoding, the URL-safe alphabet is accepted, padding is optional. Null when a character
 * cannot belong.
 */
export function lenientBase64Decode(text: string): Uint8Array | null {
  const clean = withoutTrailingPadding(text.replace(/ /gu, "+").replace(/-/gu, "+").replace(/_/gu, "/"));
  const out = new Uint8Array(Math.floor((clean.length * 6) / 8));
  let bits = 0;
  let gathered = 0;
  let at = 0;
  for (let i = 0; i < clean.length; i++) {
    const value = alphabet.indexOf(clean[i]!);
    if (value < 0) return null;
    bits = ((bits << 6) | value) & 0xfff;
    gathered += 6;
    if (gathered >= 8) {
      gathered -= 8;
      out[at++] = (bits >>> gathered) & 0xff;
    }
  }
  return out;
}
