// A record's expiry date: the first of its template's fields that holds one, either a date field
// named "expir…" in year-month-day form or a card's month/year text (the month's last day).
import { templateFor, type AnyItemValue } from "../items";

export interface Expiry {
  label: string;
  /** Year-month-day. */
  on: string;
}

const ISO_DATE = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;
const MONTH_YEAR = /^(0?[1-9]|1[0-2])[ \t]*\/[ \t]*([0-9]{2}|[0-9]{4})$/;

const DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// Counted by hand: Date.UTC reads years below 100 as 19xx.
function lastDayOf(year: number, month: number): number {
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return month === 2 && leap ? 29 : DAYS[month - 1]!;
}

export function expiryOf(value: AnyItemValue): Expiry | null {
  for (const field of templateFor(value.type).fields) {
    const text = (Object.hasOwn(value.fields, field.key) ? value.fields[field.key]! : "").trim();
    if (field.kind === "date" && field.key.startsWith("expir") && ISO_DATE.test(text)) return { label: field.label, on: text };
    if (value.type === "card" && field.key === "expiry") {
      const match = MONTH_YEAR.exec(text);
      if (!match) continue;
      const month = Number(match[1]);
      const year = match[2]!.length === 2 ? 2000 + Number(match[2]) : Number(match[2]);
      const pad = (n: number): string => String(n).padStart(2, "0");
      return { label: field.label, on: `${year}-${pad(month)}-${pad(lastDayOf(year, month))}` };
    }
  }
  return null;
}
