import { characterClasses, withoutLookAlikes } from "./character-classes";
import { sodiumReady } from "../../crypto";
import { badOptions } from "./bad-options";
import { passwordEntropyBits } from "./entropy";
import { checkPolicy, type GeneratorPolicy } from "./policy";
import type { UniformIndex } from "./uniform";

export interface PasswordOptions {
  length?: number;
  lower?: boolean;
  upper?: boolean;
  digits?: boolean;
  symbols?: boolean;
  avoidLookAlikes?: boolean;
}

export interface PasswordResult {
  password: string;
  entropyBits: number;
}

export const passwordLengthBounds = { min: 8, max: 128, default: 20 } as const;

/** A random password holding every chosen kind of character, with its strength in bits. */
export async function generatePassword(
  options: PasswordOptions = {},
  policy?: GeneratorPolicy | null,
): Promise<PasswordResult> {
  const sodium = await sodiumReady();
  return drawPassword(options, policy, (bound) => sodium.randombytes_uniform(bound));
}

/** The password draw over any uniform source; separate so its statistics can be checked. */
export function drawPassword(
  options: PasswordOptions,
  policy: GeneratorPolicy | undefined | null,
  uniform: UniformIndex,
): PasswordResult {
  const checked = checkPolicy(policy);
  const required = new Set<string>(checked.requireClasses);
  const length = Math.max(options.length ?? passwordLengthBounds.default, checked.minLength);
  if (!Number.isInteger(length) || length < passwordLengthBounds.min || length > passwordLengthBounds.max) {
    throw badOptions("Length must be 8-128");
  }
  const chosen = characterClasses
    .filter((c) => required.has(c.name) || (options[c.name] ?? true))
    .map((c) => (options.avoidLookAlikes === true ? withoutLookAlikes(c.characters) : c.characters));
  if (chosen.length === 0) throw badOptions("Choose at least one kind of character");

  const alphabet = chosen.join("");
  let password: string;
  do {
    password = "";
    for (let i = 0; i < length; i++) password += alphabet[uniform(alphabet.length)];
  } while (!chosen.every((characters) => [...characters].some((ch) => password.includes(ch))));

  return { password, entropyBits: passwordEntropyBits(chosen.map((c) => c.length), length) };
}
