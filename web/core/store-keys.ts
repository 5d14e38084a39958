// The names of the keys the core keeps in its two stores. `local` outlives the program run;
// `session` lives in the main window's memory only and holds every unlocked key.
export const LOCAL = {
  server: "server",
  account: "account",
  device: "device",
  tokens: "tokens",
  settings: "settings",
  signedOutReason: "signedOutReason",
  deviceUnlock: "deviceUnlock",
  nativeHost: "nativeHost",
  phoneUnlock: "phoneUnlock",
  // The user id whose record cache and outbox were kept at an automatic sign-out for "expired".
  keptCacheUser: "keptCacheUser",
  // The browser-extension keys the user approved, for the signed-in account.
  extensionKeys: "extensionKeys",
  // This device's record of each account's organisation pin; kept at sign-out, so a new sign-in is
  // not a first use.
  tenantPins: "tenantPins",
} as const;

export const SESSION = {
  unlocked: "unlocked",
  pending: "pending",
  unlocking: "unlocking",
  units: "units",
  vaultKeys: "vaultKeys",
  seen: "seen",
} as const;

export type SignedOutReason = "revoked" | "expired" | "not_removed";

export const LOCK_MINUTE_LIMITS = Object.freeze({ min: 1, max: 480, default: 15 });

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The stored lock time, else the default. */
export function lockMinutesOf(settings: unknown): number {
  const minutes = isObject(settings) ? settings.lockMinutes : undefined;
  return typeof minutes === "number" && Number.isInteger(minutes) && minutes >= LOCK_MINUTE_LIMITS.min && minutes <= LOCK_MINUTE_LIMITS.max
    ? minutes
    : LOCK_MINUTE_LIMITS.default;
}
