// The realtime channel's reconnect back-off and its socket address: small pure functions.

export const REALTIME_MIN_DELAY_MS = 1_000;
export const REALTIME_MAX_DELAY_MS = 60_000;

/**
 * The wait before reconnect attempt `attempt` (0 for the first after a success): the window is
 * d = min(max, min × 2^attempt), and the wait lies in [d/2, d], rounded to whole milliseconds.
 * `random` is a number in [0, 1).
 */
export function reconnectDelay(
  attempt: number,
  random: number,
  minDelayMs = REALTIME_MIN_DELAY_MS,
  maxDelayMs = REALTIME_MAX_DELAY_MS,
): number {
  // 2^attempt overflows to Infinity for large counts, and min() then keeps the cap.
  const window = Math.min(maxDelayMs, minDelayMs * 2 ** attempt);
  return Math.round(window / 2 + (random * window) / 2);
}

/** "/api/ws" on the service origin, "ws:" for an http origin and "wss:" otherwise, with the ticket. */
export function realtimeAddress(base: string, ticket: string): string {
  const url = new URL("/api/ws", base);
  url.protocol = url.protocol === "http:" ? "ws:" : "wss:";
  url.searchParams.set("ticket", ticket);
  return url.toString();
}
