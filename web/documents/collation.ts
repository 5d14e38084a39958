// Name orders: the vault tree orders runs of digits by their number ("List 2" before "List 10");
// the documents list uses the plain locale comparison.
const numeric = new Intl.Collator(undefined, { numeric: true });

export function compareNumeric(a: string, b: string): number {
  return numeric.compare(a, b);
}

export function comparePlain(a: string, b: string): number {
  return a.localeCompare(b);
}
