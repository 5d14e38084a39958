/** The one error of the one-time-code readers: a fixed English message, no code. */
export class TotpError extends Error {
  override readonly name = "TotpError";
  constructor(message: string) {
    super(message);
  }
}

export const totpMessages = {
  notBase32: "The secret is not base32",
  notOtpauth: "Not an otpauth URI",
  onlyTotp: "Only time-based (totp) codes are supported",
  badDigits: "Digits must be 6, 7 or 8",
  badPeriod: "Bad period",
  notExport: "Not a Google Authenticator export link",
  noData: "The export link has no data",
  damaged: "The export link is damaged",
  nothingToAdd: "Nothing to add",
} as const;

export function unknownAlgorithm(name: string): TotpError {
  return new TotpError(`Unknown algorithm ${name}`);
}
