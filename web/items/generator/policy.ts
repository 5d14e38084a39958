import { characterClassNames, type CharacterClassName } from "./character-classes";
import { badOptions } from "./bad-options";

/** The parts of an organisation's policy the generator honours; other members are ignored. */
export interface GeneratorPolicy {
  requireClasses?: readonly string[];
  minLength?: number;
  minWords?: number;
}

export interface CheckedPolicy {
  requireClasses: readonly CharacterClassName[];
  minLength: number;
  minWords: number;
}

export function checkPolicy(policy: GeneratorPolicy | undefined | null): CheckedPolicy {
  const requireClasses: unknown = policy?.requireClasses ?? [];
  if (!Array.isArray(requireClasses) || !requireClasses.every(isClassName)) {
    throw badOptions("Policy classes must be among lower, upper, digits, symbols");
  }
  const minLength: unknown = policy?.minLength ?? 0;
  const minWords: unknown = policy?.minWords ?? 0;
  if (!isWholeAtLeastZero(minLength) || !isWholeAtLeastZero(minWords)) {
    throw badOptions("Policy minimums must be whole numbers");
  }
  return { requireClasses, minLength, minWords };
}

function isClassName(value: unknown): value is CharacterClassName {
  return (characterClassNames as readonly unknown[]).includes(value);
}

function isWholeAtLeastZero(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0;
}
