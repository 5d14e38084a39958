// Unit locks: which units (vaults, and the pseudo-unit "shared") are open while the account is
// unlocked, which open at unlock or when they first appear, when an idle unit closes, whether a proof
// opens one, and the rule that five wrong proofs in a row close everything.
import { isJsonObject } from "../../json";
import { sodiumReady } from "../../crypto";
import { normalisePrefs, validLockMinutes, type UnitPrefs, type UserPrefs } from "../prefs/user-prefs";

export const DEFAULT_LOCK_MINUTES = 15;
export const WRONG_PROOFS_TO_CLOSE_ALL = 5;
export const MINUTE_MS = 60_000;

/** A unit as the vault view lists it. */
export interface Unit {
  id: string;
  kind: string;
  role?: string;
  closed?: boolean;
  /** An own-password vault. */
  locked?: boolean;
}

/** What the core keeps in its session store to restore the open units after a reload. */
export interface UnitSnapshot {
  open: Record<string, number>;
  wrong: number;
}

/** {vmk} for an ordinary unit; {vaultKey} or {wrongPassword: true} for an own-password vault. */
export interface UnitProof {
  vmk?: Uint8Array;
  vaultKey?: Uint8Array;
  wrongPassword?: boolean;
}

export interface OpenAnswer {
  ok: boolean;
  wrong?: number;
  lockAll?: boolean;
  needsVaultPassword?: boolean;
}

export interface UnitLocksOptions {
  vmk: Uint8Array;
  /** Clock in ms. */
  now: () => number;
  defaultMinutes?: number;
}

export interface UnitLocks {
  readonly prefs: UserPrefs;
  setPrefs(value: unknown): void;
  settingsFor(id: string): UnitPrefs;
  snapshot(): UnitSnapshot;
  setDefaultMinutes(minutes: unknown): void;
  isOpen(id: string): boolean;
  openIds(): Set<string>;
  setUnits(units: readonly Unit[], options?: { initial?: boolean; restore?: unknown }): void;
  touch(id: string): void;
  tick(): { closed: string[]; allClosed: boolean };
  close(id: string): { allClosed: boolean };
  open(id: string, proof?: UnitProof): Promise<OpenAnswer>;
}

const wholeAtLeastZero = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= 0;

export function createUnitLocks(options: UnitLocksOptions): UnitLocks {
  const { vmk, now } = options;
  let defaultMinutes = validLockMinutes(options.defaultMinutes) ? options.defaultMinutes : DEFAULT_LOCK_MINUTES;
  let prefs = normalisePrefs(undefined);
  let units = new Map<string, Unit>();
  const open = new Map<string, number>();
  let wrong = 0;

  const settingsFor = (id: string): UnitPrefs => {
    const unit = units.get(id);
    const pref = Object.hasOwn(prefs.units, id) ? prefs.units[id] : undefined;
    const openOnUnlock = unit?.locked ? false : (pref?.openOnUnlock ?? unit?.kind === "personal");
    return { lockMinutes: pref?.lockMinutes ?? defaultMinutes, openOnUnlock };
  };

  const openAtUnlock = (list: readonly Unit[]): void => {
    const chosen = list.filter((u) => settingsFor(u.id).openOnUnlock);
    if (chosen.length === 0) {
      // Never leave the account with nothing open: the first personal vault, else the first unit.
      const ordinary = list.filter((u) => !u.locked);
      const first = ordinary.find((u) => u.kind === "personal") ?? ordinary[0];
      if (first) chosen.push(first);
    }
    for (const unit of chosen) open.set(unit.id, now());
  };

  const restoreFrom = (restore: unknown): boolean => {
    if (!isJsonObject(restore)) return false;
    wrong = wholeAtLeastZero(restore.wrong) ? restore.wrong : 0;
    let reopened = false;
    if (isJsonObject(restore.open)) {
      for (const [id, at] of Object.entries(restore.open)) {
        if (units.has(id) && typeof at === "number" && Number.isFinite(at)) {
          open.set(id, at);
          reopened = true;
        }
      }
    }
    return reopened;
  };

  const closeAll = (): void => open.clear();

  return {
    get prefs() {
      return prefs;
    },
    setPrefs(value) {
      prefs = normalisePrefs(value);
    },
    settingsFor,
    snapshot: () => ({ open: Object.fromEntries(open), wrong }),
    setDefaultMinutes(minutes) {
      if (validLockMinutes(minutes)) defaultMinutes = minutes;
    },
    isOpen: (id) => open.has(id),
    openIds: () => new Set(open.keys()),
    setUnits(list, { initial = false, restore } = {}) {
      const previous = units;
      units = new Map(list.map((u) => [u.id, u]));
      for (const id of [...open.keys()]) if (!units.has(id)) open.delete(id);
      if (initial) {
        closeAll();
        if (restore !== undefined && restoreFrom(restore)) return;
        openAtUnlock(list);
        return;
      }
      for (const unit of list) {
        if (previous.has(unit.id) || unit.locked) continue;
        if (unit.kind === "personal" || unit.role === "owner") open.set(unit.id, now());
      }
    },
    touch(id) {
      if (open.has(id)) open.set(id, now());
    },
    tick() {
      const at = now();
      const closed: string[] = [];
      for (const [id, lastUse] of open) {
        if (lastUse + settingsFor(id).lockMinutes * MINUTE_MS <= at) closed.push(id);
      }
      for (const id of closed) open.delete(id);
      return { closed, allClosed: open.size === 0 };
    },
    close(id) {
      open.delete(id);
      return { allClosed: open.size === 0 };
    },
    async open(id, proof = {}) {
      const unit = units.get(id);
      if (!unit) return { ok: false, wrong, lockAll: false };
      const opened = (): OpenAnswer => {
        wrong = 0;
        open.set(id, now());
        return { ok: true };
      };
      if (unit.locked) {
        if (proof.vaultKey instanceof Uint8Array) return opened();
        if (proof.wrongPassword !== true) return { ok: false, needsVaultPassword: true, wrong, lockAll: false };
      } else {
        const given = proof.vmk;
        const sodium = await sodiumReady();
        if (given instanceof Uint8Array && given.length === vmk.length && sodium.memcmp(given, vmk)) return opened();
      }
      wrong += 1;
      const lockAll = wrong >= WRONG_PROOFS_TO_CLOSE_ALL;
      if (lockAll) closeAll();
      return { ok: false, wrong, lockAll };
    },
  };
}
