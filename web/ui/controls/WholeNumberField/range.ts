// The range rule of a whole-number field, checked by the page rather than by min/max/step attributes.

/** What is wrong with `text` as a whole number from `min` to `max`, or null when nothing is (an empty
 *  field is left to `required`). */
export function wholeNumberProblem(text: string, min: number, max: number): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  if (!/^[+-]?\d+$/.test(trimmed) || value < min || value > max) return `Enter a whole number from ${min} to ${max}.`;
  return null;
}
