/**
 * The text without its trailing "=" characters. A loop from the end: the pattern /=+$/ retries
 * from every "=" of a long run that is followed by anything else, which is quadratic.
 */
export function withoutTrailingPadding(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x3d) end--;
  return text.slice(0, end);
}
