// One Argon2id version 1.3 derivation, as run on whichever thread does the work.
import { sodiumReady } from "./sodium";

export interface Argon2Task {
  password: Uint8Array;
  salt: Uint8Array;
  opslimit: number;
  memlimit: number;
  outputLength: number;
}

export async function runArgon2Task(task: Argon2Task): Promise<Uint8Array> {
  const sodium = await sodiumReady();
  return sodium.crypto_pwhash(
    task.outputLength,
    task.password,
    task.salt,
    task.opslimit,
    task.memlimit,
    sodium.crypto_pwhash_ALG_ARGON2ID13,
  );
}

/** Gets the thread ready for a derivation: libsodium parsed, compiled and started. */
export async function warmArgon2(): Promise<void> {
  await sodiumReady();
}
