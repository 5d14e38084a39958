// How a document's size reads in the list: bytes, whole kilobytes, or megabytes with one decimal.

const KB = 1024;
const MB = 1024 * 1024;

export function sizeText(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}
