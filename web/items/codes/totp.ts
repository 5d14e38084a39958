import { hotp } from "./hotp";
import { parseOtpauth, type ParsedKey } from "./otpauth";

export interface TotpCode {
  code: string;
  /** Whole seconds until the code changes, 1..period. */
  remaining: number;
  period: number;
}

/** RFC 6238 with T0 = 0. Synchronous: the item model asks for a code while building a value. */
export function totpNow(totp: string | ParsedKey, now: number = Date.now()): TotpCode {
  const key = typeof totp === "string" ? parseOtpauth(totp) : totp;
  const seconds = Math.floor(now / 1000);
  const period = BigInt(key.period);
  const s = BigInt(seconds);
  // Floor division and a non-negative remainder, also for times before 1970.
  let counter = s / period;
  let into = s % period;
  if (into < 0n) {
    into += period;
    counter -= 1n;
  }
  return {
    code: hotp(key.secret, counter, key.algorithm, key.digits),
    remaining: key.period - Number(into),
    period: key.period,
  };
}
