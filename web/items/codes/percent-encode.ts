const unreserved = /[A-Za-z0-9\-_.!~*'()]/u;

/**
 * Percent-encodes the UTF-8 bytes of every character but A-Z a-z 0-9 - _ . ! ~ * ' ( ).
 * Unlike encodeURIComponent it never throws: a lone surrogate (which an export payload can
 * hold) is written as U+FFFD.
 */
export function percentEncode(text: string): string {
  let out = "";
  for (const ch of text) {
    if (unreserved.test(ch)) {
      out += ch;
      continue;
    }
    for (const byte of utf8.encode(ch)) out += "%" + byte.toString(16).toUpperCase().padStart(2, "0");
  }
  return out;
}

const utf8 = new TextEncoder();
