// KdfParams: the password-hashing parameters as stored and exchanged, and the checks made before use.
import { decodeBase64Url, encodeBase64Url } from "./base64url";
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
/**
 * Ceilings: the parameters come from the service and from vault records, and derivations run one
 * at a time, so a limit without a ceiling lets whoever wrote them stall every later unlock.
 */
export const MAX_OPSLIMIT = 16;
export const MAX_MEMLIMIT = 1_073_741_824;
/** libsodium's own floors: what `allowWeak` can reach, and no lower. */
const FLOOR_OPSLIMIT = 1;
const FLOOR_MEMLIMIT = 8192;

export interface DeriveOptions {
  allowWeak?: boolean;
}

export async function newKdfParams(base: Omit<KdfParams, "salt"> | KdfParams = NEW_KDF_PARAMS): Promise<KdfParams> {
  await sodiumReady();
  return { ...base, salt: encodeBase64Url(freshBytes(SALT_BYTES)) };
}

function wholeUpTo(value: unknown, ceiling: number): value is number {
  return Number.isSafeInteger(value) && (value as number) <= ceiling;
}

/** The limits and salt as checked, handed to the derivation as they are. */
export interface CheckedKdf {
  opslimit: number;
  memlimit: number;
  salt: Uint8Array;
}

/**
 * The checks made before any work, in their fixed order: password, algorithm, limits that are not
 * whole numbers or lie above the ceilings, minimums (lifted by `allowWeak`, down to libsodium's
 * floors), then the salt. Nothing is allocated before
 * they pass, and no value of any type reaches the library unchecked.
 */
export function checkDerivationInput(password: unknown, params: unknown, options: DeriveOptions): CheckedKdf {
  if (typeof password !== "string" || password === "") {
    throw new CryptoError("BAD_PASSWORD", CRYPTO_MESSAGES.badPassword);
  }
  if (ownField(params, "alg") !== KDF_ALG) throw new CryptoError("BAD_KDF", CRYPTO_MESSAGES.badKdf);
  const opslimit = ownField(params, "opslimit");
  const memlimit = ownField(params, "memlimit");
  if (!wholeUpTo(opslimit, MAX_OPSLIMIT) || !wholeUpTo(memlimit, MAX_MEMLIMIT)) {
    throw new CryptoError("BAD_KDF", CRYPTO_MESSAGES.badKdf);
  }
  if (options.allowWeak !== true && (opslimit < MIN_OPSLIMIT || memlimit < MIN_MEMLIMIT)) {
    throw new CryptoError("WEAK_KDF", CRYPTO_MESSAGES.weakKdf);
  }
  if (opslimit < FLOOR_OPSLIMIT || memlimit < FLOOR_MEMLIMIT) throw new CryptoError("BAD_KDF", CRYPTO_MESSAGES.badKdf);
  const salt = decodeBase64Url(ownField(params, "salt"));
  if (salt.length !== SALT_BYTES) throw new CryptoError("BAD_KDF", CRYPTO_MESSAGES.badKdf);
  return { opslimit, memlimit, salt };
}
