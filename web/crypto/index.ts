// The vault cryptography: encodings, key formats, key derivation, signatures, clips and the file stream.
export * from "./constants";
export * from "./errors";
export { sodiumReady, type Sodium } from "./sodium";
export { toBase64Url, fromBase64Url } from "./base64url";
export { randomKey, randomBytes, newBoxKeyPair, type BoxKeyPair } from "./random";
export { wrapWithKey, unwrapWithKey, type WrappedKey } from "./wrapped-key";
export { sealTo, openSealed, type SealedValue } from "./sealed-value";
export { encryptJson, decryptJson, type EncryptedJson, type EncryptionContext } from "./encrypted-json";
