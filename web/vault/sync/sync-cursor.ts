// The sync cursor is the service's text, stored as it comes and sent back in an address. A cursor
// that cannot be sent (a lone surrogate has no UTF-8 form) would fail every later pull before it
// left, so such a cursor is never stored, and one found stored is dropped.

export const MAX_CURSOR_BYTES = 4096;

const utf8 = new TextEncoder();

function hasLoneSurrogate(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i++;
      else return true;
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      return true;
    }
  }
  return false;
}

/** Whether a value can be sent back as a cursor: well-formed text of at most 4 KiB in UTF-8. */
export function isSendableCursor(value: unknown): value is string {
  // A UTF-8 form is never shorter than the text's UTF-16 units: the cheap test first.
  if (typeof value !== "string" || value.length > MAX_CURSOR_BYTES) return false;
  return !hasLoneSurrogate(value) && utf8.encode(value).length <= MAX_CURSOR_BYTES;
}
