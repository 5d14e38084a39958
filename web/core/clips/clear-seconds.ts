// How long a copied value stays on the clipboard. The policy may ask 10 to 300 s, but the clipboard
// service clears after 1 to 120 s; the answer reports the time after which it really clears.
import type { TenantPolicy } from "../../service";

export const CLEAR_LIMITS = Object.freeze({ min: 1, max: 120 });

export function clearSeconds(policy: Pick<TenantPolicy, "clipClearSeconds"> | null | undefined): number {
  const asked = policy?.clipClearSeconds;
  const seconds = typeof asked === "number" && Number.isFinite(asked) ? Math.round(asked) : 30;
  return Math.min(CLEAR_LIMITS.max, Math.max(CLEAR_LIMITS.min, seconds));
}
