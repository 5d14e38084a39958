export { TotpError } from "./totp-error";
export { base32Decode, base32Encode } from "./base32";
export { hotp, type OtpAlgorithm } from "./hotp";
export { parseOtpauth, buildOtpauthUri, type ParsedKey } from "./otpauth";
export { totpNow, type TotpCode } from "./totp";
export { parseGoogleExport, type ImportedAccount, type ExportBatch, type GoogleExport } from "./google-export";
export { parseCodeImport, normalisedSecret, splitDuplicates, type CodeImport } from "./code-import";
export { authenticatorRows, authenticatorItem, type CodeRow, type CodeItem } from "./authenticator";
export { authenticatorGuides, type AuthenticatorGuide } from "./authenticator-guides";
