// The PIN's rules: its length in digits, the wrong tries before it is forgotten, and how long it
// serves after it was set or the master password last unlocked the app.
export const pinLimits = Object.freeze({ min: 6, max: 12, tries: 5, days: 14 });

export const DAY_MS = 86_400_000;
export const PIN_LIFETIME_MS = pinLimits.days * DAY_MS;

const PIN_FORMAT = new RegExp(`^[0-9]{${pinLimits.min},${pinLimits.max}}$`);

/** The argument as text (absent: empty). */
export function pinText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function isPinFormat(pin: string): boolean {
  return PIN_FORMAT.test(pin);
}
