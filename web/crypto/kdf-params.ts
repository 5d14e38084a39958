// KdfParams: the password-hashing parameters as stored and exchanged, and the checks made before use.
import { encodeBase64Url } from "./base64url";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { ownField } from "../json";
import { freshBytes } from "./random";
import { sodiumReady } from "./sodium";

export interface KdfParams {
  alg: string;
  opslimit: number;
  memlimit: number;
  salt: string;
}

export const KDF_ALG = "argon2id13";
export const SALT_BYTES = 16;

/** Parameters for new material (a fresh salt is added by `newKdfParams`). */
export const NEW_KDF_PARAMS: Readonly<Omit<KdfParams, "salt">> = Object.freeze({
  alg: KDF_ALG,
  opslimit: 3,
  memlimit: 67_108_864,
});

export const MIN_OPSLIMIT = 2;
export const MIN_MEMLIMIT = 19_922_944;

export interface DeriveOptions {
  allowWeak?: boolean;
}

export async function newKdfParams(base: Omit<KdfParams, "salt"> | KdfParams = NEW_KDF_PARAMS): Promise<KdfParams> {
  await sodiumReady();
  return { ...base, salt: encodeBase64Url(freshBytes(SALT_BYTES)) };
}

/** The checks made before any work, in their fixed order: password, algorithm, minimums. */
export function checkDerivationInput(password: unknown, params: unknown, options: DeriveOptions): asserts password is string {
  if (typeof password !== "string" || password === "") {
    throw new CryptoError("BAD_PASSWORD", CRYPTO_MESSAGES.badPassword);
  }
  if (ownField(params, "alg") !== KDF_ALG) throw new CryptoError("BAD_KDF", CRYPTO_MESSAGES.badKdf);
  if (options.allowWeak !== true) {
    const opslimit = ownField(params, "opslimit") as number;
    const memlimit = ownField(params, "memlimit") as number;
    if (opslimit < MIN_OPSLIMIT || memlimit < MIN_MEMLIMIT) {
      throw new CryptoError("WEAK_KDF", CRYPTO_MESSAGES.weakKdf);
    }
  }
}
