// Short texts several screens share, so both windows word them the same way.

/** The words for this computer: inside a sentence, and at its start. */
export const thisComputer = {
  inside: "this computer",
  start: "This computer",
} as const;

/** Shown by the Settings screen beside the lock choices. */
export const quitNote = "Corvanith also locks when you quit it.";

/** What every failure without a known code reads as. */
export const fallbackSentence = "Something went wrong. Please try again.";
