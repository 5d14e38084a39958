// The organisation's policy as the client uses it: every field present, each value either within
// its accepted range or replaced by the default (never clamped).
import { ownField } from "../../json";
import { characterClassNames, type CharacterClassName } from "../../items";

/** The generator's character-class keys, in the order a policy lists them. */
export const POLICY_CLASS_NAMES: readonly CharacterClassName[] = characterClassNames;
export type PolicyClassName = CharacterClassName;

export interface TenantPolicy {
  version: number;
  minLength: number;
  minWords: number;
  requireClasses: PolicyClassName[];
  clipClearSeconds: number;
  /** Carried for the organisation; the desktop client does not act on it. */
  hibp: boolean;
  /** Carried for the organisation; the desktop client does not act on it. */
  masterPasswordMinScore: number;
  /** Carried for the organisation; the desktop client does not act on it. */
  exportAllowed: boolean;
  /** Carried for the organisation; null means no limit. */
  maxDevices: number | null;
}

export function defaultPolicy(): TenantPolicy {
  return {
    version: 0,
    minLength: 0,
    minWords: 0,
    requireClasses: [],
    clipClearSeconds: 30,
    hibp: true,
    masterPasswordMinScore: 0,
    exportAllowed: true,
    maxDevices: null,
  };
}

function wholeIn<D>(value: unknown, low: number, high: number, fallback: D): number | D {
  return typeof value === "number" && Number.isInteger(value) && value >= low && value <= high ? value : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function classesOf(value: unknown): PolicyClassName[] {
  if (!Array.isArray(value)) return [];
  return POLICY_CLASS_NAMES.filter((name) => value.includes(name));
}

export function normalisePolicy(value: unknown): TenantPolicy {
  const base = defaultPolicy();
  const field = (key: keyof TenantPolicy): unknown => ownField(value, key);
  return {
    version: wholeIn(field("version"), 1, 2_147_483_647, base.version),
    minLength: wholeIn(field("minLength"), 0, 128, base.minLength),
    minWords: wholeIn(field("minWords"), 0, 20, base.minWords),
    requireClasses: classesOf(field("requireClasses")),
    clipClearSeconds: wholeIn(field("clipClearSeconds"), 10, 300, base.clipClearSeconds),
    hibp: flag(field("hibp"), base.hibp),
    masterPasswordMinScore: wholeIn(field("masterPasswordMinScore"), 0, 4, base.masterPasswordMinScore),
    exportAllowed: flag(field("exportAllowed"), base.exportAllowed),
    maxDevices: wholeIn(field("maxDevices"), 1, 1_000, base.maxDevices),
  };
}
