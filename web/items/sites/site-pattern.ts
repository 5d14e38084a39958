// Site rules of the pattern kind. Their text may come from another member's shared item and the page
// address from whoever serves the page, so they run on a linear-time engine (no backtracking), with
// both sides capped: a rule can cost a look at the page, never a frozen matcher.
import { RE2JS } from "re2js";

export const MAX_PATTERN_CHARS = 1024;
export const MAX_MATCHED_ADDRESS_CHARS = 8192;
/**
 * Linear is not yet cheap: counted repetitions within 1,024 characters compile to programs of up to
 * a million instructions, and an address can then cost that many steps per character (".{999}" five
 * times took over a second per page). Twice the longest literal pattern; real ones are far smaller.
 */
export const MAX_PROGRAM_SIZE = 2048;

export type SitePattern = RE2JS;

/** A named group referred back to: the translation would read `\k<name>` as plain text. */
const namedBackReference = /\\k</u;
const namedGroup = /\(\?<[^=!]/u;

/**
 * The rule's text read with ECMAScript syntax and no flags, then run by RE2: null (never matches)
 * for a text that is too long, not an ECMAScript pattern, needs what RE2 refuses (look-around,
 * back-references) or compiles to a program too large to run on every page.
 */
export function compileSitePattern(text: string): SitePattern | null {
  if (typeof text !== "string" || text.length > MAX_PATTERN_CHARS) return null;
  try {
    // Compiling checks the syntax only; the backtracking engine never runs the pattern.
    new RegExp(text);
    if (namedBackReference.test(text) && namedGroup.test(text)) return null;
    const pattern = RE2JS.compile(RE2JS.translateRegExp(text));
    return pattern.programSize() <= MAX_PROGRAM_SIZE ? pattern : null;
  } catch {
    return null;
  }
}

/** Whether the pattern is found anywhere in the address (not anchored). */
export function patternFound(pattern: SitePattern, address: string): boolean {
  return address.length <= MAX_MATCHED_ADDRESS_CHARS && pattern.test(address);
}
