// Turns any failure a screen catches into the sentence the user sees.
import { errorSentences } from "./error-sentences";
import { fallbackSentence } from "./shared-texts";

/** The code a failure carries, when it carries a text one. */
function codeOf(error: unknown): string | undefined {
  if (typeof error !== "object" || error === null) return undefined;
  const code: unknown = (error as { code?: unknown }).code;
  return typeof code === "string" ? code : undefined;
}

/**
 * The sentence for the error's code; the fallback for an error without a code, a code the table
 * does not hold, or no error at all. Codes match exactly, and only the table's own entries count.
 */
export function problemMessage(error?: unknown): string {
  const code = codeOf(error);
  if (code !== undefined && Object.hasOwn(errorSentences, code)) return errorSentences[code] ?? fallbackSentence;
  return fallbackSentence;
}
