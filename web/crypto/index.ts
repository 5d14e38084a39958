// The vault cryptography: encodings, key formats, key derivation, signatures, clips and the file stream.
export * from "./constants";
export * from "./errors";
export { sodiumReady, type Sodium } from "./sodium";
export { prewarmKeyDerivation } from "./argon2";
export { encodeBase64Url, decodeBase64Url, toBase64Url, fromBase64Url } from "./base64url";
export { randomKey, randomBytes, newBoxKeyPair, type BoxKeyPair } from "./random";
export { wrapWithKey, unwrapWithKey, type WrappedKey } from "./wrapped-key";
export { sealTo, openSealed, type SealedValue } from "./sealed-value";
export { encryptJson, decryptJson, jsonOpener, type EncryptedJson, type EncryptionContext, type JsonOpener } from "./encrypted-json";
export {
  NEW_KDF_PARAMS,
  MIN_OPSLIMIT,
  MIN_MEMLIMIT,
  newKdfParams,
  type KdfParams,
  type DeriveOptions,
} from "./kdf-params";
export {
  deriveFromPassword,
  deriveLoginKeys,
  openAccount,
  openAccountKeys,
  unwrapWithPassword,
  newDeviceUnlock,
  openDeviceUnlock,
  type AccountRecord,
  type OpenedAccount,
  type LoginKeys,
  type PasswordKeys,
  type DeviceUnlock,
} from "./password-keys";
export * from "./key-hierarchy";
export { frameMessage, signFramed, verifyFramed, type SignedField } from "./framed";
export { toCanonicalJson } from "./canonical-json";
export * from "./sign-keys";
export * from "./device-keys";
export { verifyPolicy, type SignedPolicy, type VerifyPolicyOptions } from "./policy";
export * from "./clips";
export * from "./file-stream";
