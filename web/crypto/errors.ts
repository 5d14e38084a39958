// The one error type of the cryptography layer. Callers branch on `code`; the messages are fixed sentences.

export type CryptoErrorCode =
  | "BAD_ENCODING"
  | "BAD_FORMAT"
  | "UNWRAP_FAILED"
  | "DECRYPT_FAILED"
  | "CORRUPT_ITEM"
  | "BAD_PASSWORD"
  | "BAD_KDF"
  | "WEAK_KDF"
  | "KEY_MISMATCH"
  | "BAD_INPUT"
  | "BAD_SIGNATURE"
  | "POLICY_ROLLBACK"
  | "CLIP_MISMATCH"
  | "CLIP_EXPIRED"
  | "CLIP_REPLAY"
  | "STREAM_CLOSED"
  | "CHUNK_TOO_BIG"
  | "TRUNCATED"
  | "BAD_OPTIONS";

export class CryptoError extends Error {
  override readonly name = "CryptoError";
  readonly code: CryptoErrorCode;

  constructor(code: CryptoErrorCode, message: string) {
    super(message);
    this.code = code;
  }
}

/** The fixed sentences, one per failure, named after where they arise. */
export const CRYPTO_MESSAGES = {
  badEncoding: "Value is not valid base64url",
  wrappedFormat: "Wrapped key has an unknown format",
  unwrapFailed: "Key could not be unwrapped (wrong key or tampered data)",
  sealedFormat: "Sealed value has an unknown format",
  sealedOpenFailed: "Sealed value could not be opened (wrong key or tampered data)",
  itemFormat: "Item has an unknown format",
  itemDecryptFailed: "Item could not be decrypted (wrong key, wrong item, or tampered data)",
  itemCorrupt: "Item decrypted but its content is not valid",
  badPassword: "Password must be a non-empty string",
  badKdf: "Unsupported KDF",
  weakKdf: "KDF parameters are below the allowed minimum",
  publicKeyMismatch: "The stored public key does not belong to this account",
  signKeyMismatch: "The stored signing key does not belong to this account",
  badSignedField: "A signed field must be a string or bytes",
  badSignature: "Signature does not match",
  nonFiniteNumber: "Numbers in a signed document must be finite",
  deviceKeysLength: "Device keys have the wrong length",
  deviceSignInconsistent: "Device signing key is inconsistent",
  policyRollback: "This policy is older than one already accepted",
  clipNotText: "Only text can be sent to a clipboard",
  clipSenderDiffers: "Message and sender device differ",
  clipReaddressed: "Clip message was re-addressed",
  clipCorrupt: "Clip message content is not valid",
  clipExpired: "Clip message is too old",
  clipReplay: "Clip message was already received",
  streamClosed: "Encryptor already finished",
  chunkTooBig: "Chunk exceeds CHUNK_SIZE",
  fileKeyLength: "File key must be 32 bytes",
  fileHeaderInvalid: "File header is invalid",
  fileDataAfterFinal: "Data found after the final chunk",
  fileChunkFailed: "File chunk failed authentication",
  fileTruncated: "File is incomplete: the final chunk is missing",
} as const;

export function undefinedFieldMessage(key: string): string {
  return `Field ${key} is undefined`;
}

export function cannotSignMessage(kind: string): string {
  return `A ${kind} cannot be signed`;
}
