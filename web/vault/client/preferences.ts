// The sealed preferences: read from the service after a sync pass says they changed, adopted by the
// unit-lock manager and kept in the cache; saved over the service's copy so no other client's fill
// choices or pictures are lost.
import { isJsonObject } from "../../json";
import { ApiError } from "../../service";
import { PREFS_RECORD } from "../store/record-keys";
import { loadSealedPrefs, prefsUnreadable, saveSealedPrefs, type UserPrefs } from "../prefs/user-prefs";
import type { ClientState } from "./client-state";
import type { VaultClient } from "./vault-client";

export interface Preferences extends Pick<VaultClient, "setPrefs" | "loadPrefs" | "savePrefs" | "setVaultArt"> {
  /** Reads and adopts the service's copy without telling the owner. */
  loadQuietly(): Promise<UserPrefs>;
}

export function createPreferences(state: ClientState): Preferences {
  const { http, vmk, locks, cache } = state;

  const adopt = async (prefs: UserPrefs): Promise<void> => {
    locks.setPrefs(prefs);
    await cache.put(PREFS_RECORD, prefs);
  };

  const loadQuietly = async (): Promise<UserPrefs> => {
    const prefs = await loadSealedPrefs(http, vmk);
    await adopt(prefs);
    state.prefsStale = false;
    return prefs;
  };

  // The given prefs over the service's copy: a missing `fill` or `art` comes from the service's copy,
  // else from the manager's.
  const saveOver = async (prefs: unknown, service: UserPrefs): Promise<UserPrefs> => {
    const given = isJsonObject(prefs) ? prefs : {};
    const current = locks.prefs;
    const record: Record<string, unknown> = { ...given };
    const fill = given.fill ?? service.fill ?? current.fill;
    const art = given.art ?? service.art ?? current.art;
    if (fill === undefined) delete record.fill;
    else record.fill = fill;
    if (art === undefined) delete record.art;
    else record.art = art;
    const saved = await saveSealedPrefs(
      http,
      vmk,
      record,
      state.view.units.map((u) => u.id),
    );
    await adopt(saved);
    state.onChange();
    return saved;
  };

  // Preferences this client cannot read (damaged, or written by a newer client) are never overwritten.
  const readServicePrefs = async (): Promise<UserPrefs> => {
    const service = await loadSealedPrefs(http, vmk);
    if (prefsUnreadable(service)) throw new ApiError(409, "prefs_unreadable");
    return service;
  };

  return {
    loadQuietly,

    setPrefs(prefs) {
      locks.setPrefs(prefs);
    },

    async loadPrefs() {
      const prefs = await loadQuietly();
      state.onChange();
      return prefs;
    },

    async savePrefs(prefs) {
      // Anything but a version-1 record would normalise to the empty default and wipe what the
      // service keeps (fill choices, pictures): refused instead.
      if (!isJsonObject(prefs) || prefs.v !== 1 || !isJsonObject(prefs.units)) throw new ApiError(400, "bad_request");
      return saveOver(prefs, await readServicePrefs());
    },

    async setVaultArt(unitId, picture) {
      const service = await readServicePrefs();
      const art = Object.entries(service.art ?? {}).filter(([id]) => id !== unitId);
      if (typeof picture === "string" && picture !== "") art.push([unitId, picture]);
      return saveOver({ v: 1, units: service.units, art: Object.fromEntries(art) }, service);
    },
  };
}
