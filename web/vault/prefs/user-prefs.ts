// Sealed user preferences: per-unit idle minutes and open-on-unlock choices, unit pictures and the
// browser extension's per-site fill choices, kept on the service as one EncryptedJson under the
// vault master key. The normaliser is the one gate every value passes, from the service or a screen.
import { isJsonObject } from "../../json";
import { decryptJson, encryptJson } from "../../crypto";
import type { HttpClient } from "../../service";

export interface UnitPrefs {
  lockMinutes: number;
  openOnUnlock: boolean;
}

export interface FillChoice {
  id: string;
  auto: boolean;
  t: number;
}

export interface UserPrefs {
  v: 1;
  units: Record<string, UnitPrefs>;
  fill?: Record<string, FillChoice>;
  art?: Record<string, string>;
}

export const PREFS_CONTEXT = "user-prefs";
export const MIN_LOCK_MINUTES = 1;
export const MAX_LOCK_MINUTES = 43_200;
export const MAX_FILL_ENTRIES = 500;
export const MAX_ART_ENTRIES = 200;
export const MAX_SEALED_PREFS = 16_000;

const HOST = /^[a-z0-9.:[\]-]{1,255}$/i;
const PICTURE = /^[a-z0-9-]{1,40}$/;
const MAX_UNIT_ID = 100;
const MAX_ITEM_ID = 100;

// Values that came from an unreadable or newer service text; the mark lives with the value in memory only.
const unreadable = new WeakSet<object>();

export function prefsUnreadable(value: unknown): boolean {
  return typeof value === "object" && value !== null && unreadable.has(value);
}

export function defaultPrefs(): UserPrefs {
  return { v: 1, units: {} };
}

export function validLockMinutes(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= MIN_LOCK_MINUTES && value <= MAX_LOCK_MINUTES;
}

const textOfLength = (value: unknown, max: number): value is string =>
  typeof value === "string" && value.length >= 1 && value.length <= max;

function normaliseUnits(units: Record<string, unknown>): Record<string, UnitPrefs> {
  const kept: [string, UnitPrefs][] = [];
  for (const [id, entry] of Object.entries(units)) {
    if (!isJsonObject(entry) || !validLockMinutes(entry.lockMinutes) || typeof entry.openOnUnlock !== "boolean") continue;
    kept.push([id, { lockMinutes: entry.lockMinutes, openOnUnlock: entry.openOnUnlock }]);
  }
  // fromEntries defines own properties, so a key such as "__proto__" stays a plain key.
  return Object.fromEntries(kept);
}

function normaliseFill(fill: Record<string, unknown>): Record<string, FillChoice> | undefined {
  const kept: [string, FillChoice][] = [];
  for (const [host, entry] of Object.entries(fill)) {
    if (!HOST.test(host) || !isJsonObject(entry) || !textOfLength(entry.id, MAX_ITEM_ID)) continue;
    const t = typeof entry.t === "number" && Number.isFinite(entry.t) ? entry.t : 0;
    kept.push([host.toLowerCase(), { id: entry.id, auto: entry.auto !== false, t }]);
  }
  kept.sort((a, b) => b[1].t - a[1].t);
  // Two spellings of one host: the newest use wins.
  const newest = new Map<string, FillChoice>();
  for (const [host, choice] of kept) if (!newest.has(host)) newest.set(host, choice);
  const entries = [...newest].slice(0, MAX_FILL_ENTRIES);
  return entries.length > 0 ? Object.fromEntries(entries) : undefined;
}

function normaliseArt(art: Record<string, unknown>): Record<string, string> | undefined {
  const kept = Object.entries(art)
    .filter((entry): entry is [string, string] => textOfLength(entry[0], MAX_UNIT_ID) && typeof entry[1] === "string" && PICTURE.test(entry[1]))
    .slice(0, MAX_ART_ENTRIES);
  return kept.length > 0 ? Object.fromEntries(kept) : undefined;
}

export function normalisePrefs(value: unknown): UserPrefs {
  const prefs = defaultPrefs();
  if (!isJsonObject(value) || value.v !== 1 || !isJsonObject(value.units)) return prefs;
  prefs.units = normaliseUnits(value.units);
  const fill = isJsonObject(value.fill) ? normaliseFill(value.fill) : undefined;
  if (fill) prefs.fill = fill;
  const art = isJsonObject(value.art) ? normaliseArt(value.art) : undefined;
  if (art) prefs.art = art;
  return prefs;
}

function markedUnreadable(): UserPrefs {
  const prefs = defaultPrefs();
  unreadable.add(prefs);
  return prefs;
}

/** GET /api/me/prefs and open it; the default, marked unreadable, when it cannot be read. */
export async function loadSealedPrefs(http: HttpClient, vmk: Uint8Array): Promise<UserPrefs> {
  const answer = await http.get("/api/me/prefs");
  const sealed = isJsonObject(answer) ? answer.sealedPrefs : undefined;
  if (sealed === undefined || sealed === null) return defaultPrefs();
  let opened: unknown;
  try {
    opened = await decryptJson(vmk, PREFS_CONTEXT, sealed);
  } catch {
    return markedUnreadable();
  }
  const prefs = normalisePrefs(opened);
  if (!isJsonObject(opened) || opened.v !== 1) unreadable.add(prefs);
  return prefs;
}

function withoutUnknownUnits(prefs: UserPrefs, unitIds: Iterable<string>): UserPrefs {
  const known = new Set(unitIds);
  const kept: UserPrefs = {
    v: 1,
    units: Object.fromEntries(Object.entries(prefs.units).filter(([id]) => known.has(id))),
  };
  if (prefs.fill) kept.fill = prefs.fill;
  const art = Object.entries(prefs.art ?? {}).filter(([id]) => known.has(id));
  if (art.length > 0) kept.art = Object.fromEntries(art);
  return kept;
}

// Drops the oldest tenth (at least one) of the fill choices.
function trimFill(prefs: UserPrefs): void {
  const byAge = Object.entries(prefs.fill ?? {}).sort((a, b) => a[1].t - b[1].t);
  const drop = Math.max(1, Math.ceil(byAge.length / 10));
  const rest = byAge.slice(drop);
  if (rest.length > 0) prefs.fill = Object.fromEntries(rest);
  else delete prefs.fill;
}

/** Normalises, forgets units that no longer exist, seals (trimming fill to fit) and PUTs. */
export async function saveSealedPrefs(
  http: HttpClient,
  vmk: Uint8Array,
  prefs: unknown,
  unitIds: Iterable<string>,
): Promise<UserPrefs> {
  const record = withoutUnknownUnits(normalisePrefs(prefs), unitIds);
  let sealed = await encryptJson(vmk, PREFS_CONTEXT, record);
  while (sealed.length > MAX_SEALED_PREFS && record.fill) {
    trimFill(record);
    sealed = await encryptJson(vmk, PREFS_CONTEXT, record);
  }
  await http.put("/api/me/prefs", { sealedPrefs: sealed });
  return record;
}
