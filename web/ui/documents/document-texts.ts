// The sentences of the documents view that depend on a count or an answer.

const plural = (count: number, word: string): string => `${count} ${word}${count === 1 ? "" : "s"}`;

export const uploadedSentence = (count: number): string => `Uploaded ${plural(count, "file")}.`;

/** After the folder's keep was changed; `deleted` is how many older versions went. */
export const keptSentence = (keep: number, deleted: number): string =>
  deleted > 0 ? `Now keeping ${keep}. Deleted ${plural(deleted, "older version")}.` : `Now keeping ${keep}.`;

/** The keep line of a folder the user may not change. */
export const keepsSentence = (keep: number): string => `Keeps ${plural(keep, "version")} of each file.`;

export const lowerKeepQuestion = (keep: number): string => `Keeping ${keep} will delete older versions now. Continue?`;

export const openFailedSentence = (code: unknown, name: string): string =>
  code === "no_plumewick" ? "Plumewick was not found on this computer." : `Could not open ${name}.`;

/** When an earlier version was saved, in local date and time; "Earlier" when that is not known. */
export function savedAtText(savedAt: string | undefined): string {
  const time = savedAt ? Date.parse(savedAt) : Number.NaN;
  return Number.isNaN(time) ? "Earlier" : new Date(time).toLocaleString();
}
