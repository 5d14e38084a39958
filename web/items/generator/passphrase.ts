import { sodiumReady } from "../../crypto";
import { badOptions } from "./bad-options";
import { checkPolicy, type GeneratorPolicy } from "./policy";
import type { UniformIndex } from "./uniform";
import { effLargeWordList } from "./word-list";

export interface PassphraseOptions {
  words?: number;
  separator?: string;
  capitalise?: boolean;
  addNumber?: boolean;
}

export interface PassphraseResult {
  passphrase: string;
  entropyBits: number;
}

export const passphraseWordBounds = { min: 3, max: 20, default: 5 } as const;

/** A random passphrase from the EFF large word list, with its strength in bits. */
export async function generatePassphrase(
  options: PassphraseOptions = {},
  policy?: GeneratorPolicy | null,
): Promise<PassphraseResult> {
  const sodium = await sodiumReady();
  return drawPassphrase(options, policy, (bound) => sodium.randombytes_uniform(bound));
}

export function drawPassphrase(
  options: PassphraseOptions,
  policy: GeneratorPolicy | undefined | null,
  uniform: UniformIndex,
): PassphraseResult {
  const checked = checkPolicy(policy);
  const count = Math.max(options.words ?? passphraseWordBounds.default, checked.minWords);
  if (!Number.isInteger(count) || count < passphraseWordBounds.min || count > passphraseWordBounds.max) {
    throw badOptions("Use 3-20 words");
  }
  const list = effLargeWordList;
  const words = Array.from({ length: count }, () => list[uniform(list.length)]!);
  if (options.capitalise === true) {
    for (let i = 0; i < words.length; i++) words[i] = words[i]!.charAt(0).toUpperCase() + words[i]!.slice(1);
  }
  let entropyBits = count * Math.log2(list.length);
  if (options.addNumber === true) {
    const at = uniform(count);
    words[at] += String(uniform(10));
    entropyBits += Math.log2(10) + Math.log2(count);
  }
  return { passphrase: words.join(options.separator ?? "-"), entropyBits };
}
