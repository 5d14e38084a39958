import { CryptoError } from "../../crypto";

/** The generator's refusals share the cryptography layer's error type, code BAD_OPTIONS. */
export function badOptions(message: string): CryptoError {
  return new CryptoError("BAD_OPTIONS", message);
}
