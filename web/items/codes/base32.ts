import { TotpError, totpMessages } from "./totp-error";
import { withoutTrailingPadding } from "./trailing-padding";

const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
/** Real keys are tens of characters; anything this long is a damaged (or hostile) secret. */
export const MAX_SECRET_CHARS = 1024;

/** RFC 4648 base32, forgiving of case, blanks, hyphens and trailing padding as users paste keys. */
export function base32Decode(text: string): Uint8Array {
  if (text.length > MAX_SECRET_CHARS) throw new TotpError(totpMessages.notBase32);
  const clean = withoutTrailingPadding(text.toUpperCase().replace(/[\s-]/gu, ""));
  if (clean.length === 0) throw new TotpError(totpMessages.notBase32);
  const out = new Uint8Array(Math.floor((clean.length * 5) / 8));
  let bits = 0;
  let gathered = 0;
  let at = 0;
  for (const ch of clean) {
    const value = alphabet.indexOf(ch);
    if (value < 0 || ch.length !== 1) throw new TotpError(totpMessages.notBase32);
    // Never more than 12 bits are held, so this stays well inside 32-bit arithmetic.
    bits = ((bits << 5) | value) & 0xfff;
    gathered += 5;
    if (gathered >= 8) {
      gathered -= 8;
      out[at++] = (bits >>> gathered) & 0xff;
    }
  }
  return out;
}

/** Upper case, no padding. */
export function base32Encode(bytes: Uint8Array): string {
  let out = "";
  let bits = 0;
  let gathered = 0;
  for (const byte of bytes) {
    bits = ((bits << 8) | byte) & 0xfff;
    gathered += 8;
    while (gathered >= 5) {
      gathered -= 5;
      out += alphabet[(bits >>> gathered) & 31];
    }
  }
  if (gathered > 0) out += alphabet[(bits << (5 - gathered)) & 31];
  return out;
}
