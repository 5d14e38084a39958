// Builds the decrypted view again: first which units there are (so the unit-lock manager knows them
// and closed own-password vaults lose their keys), then the folders and items of the open units.
// Also reports, once, when every unit has closed.
import { searchText } from "../view/vault-search";
import { openVaultView, VIEW_PREFIXES, type VaultView } from "../view/vault-view";
import type { ClientState } from "./client-state";

export interface ViewBuilder {
  rebuild(): Promise<void>;
  /** Rebuilds, then tells the client's owner that what it shows changed. */
  rebuildAndTell(): Promise<void>;
}

// The search texts of a new view are made a slice at a time just after it is shown, so the first
// keystroke finds them ready and the list does not wait for them.
const SEARCH_SLICE = 2_500;

function createSearchWarmer(state: ClientState): () => void {
  let warming: VaultView | undefined;
  return () => {
    if (warming === state.view) return;
    const target = (warming = state.view);
    const values = [...target.items.values()].map((item) => item.value);
    let next = 0;
    const slice = (): void => {
      if (state.view !== target) return;
      for (const end = Math.min(next + SEARCH_SLICE, values.length); next < end; next++) searchText(values[next]!);
      if (next < values.length) setTimeout(slice, 0);
    };
    setTimeout(slice, 0);
  };
}

// What a full build was made from: the cache's revisions of the view's records, the open units and
// the own-password vault keys. The same again gives the same view, so the build is skipped: with
// thousands of items that spares a read of them all from the database after every sync pass.
interface Made {
  revisions: number[];
  open: string[];
  keys: [string, Uint8Array][];
  view: VaultView;
}

const sameList = <T>(a: readonly T[], b: readonly T[], same: (x: T, y: T) => boolean): boolean =>
  a.length === b.length && a.every((x, i) => same(x, b[i]!));

function sameMaking(a: Omit<Made, "view">, b: Omit<Made, "view">): boolean {
  return (
    sameList(a.revisions, b.revisions, (x, y) => x === y) &&
    sameList(a.open, b.open, (x, y) => x === y) &&
    sameList(a.keys, b.keys, (x, y) => x[0] === y[0] && x[1] === y[1])
  );
}

export function createViewBuilder(state: ClientState, summarise: () => Promise<void>): ViewBuilder {
  const { cache, vmk, keyPair, vaultKeys, memo, locks } = state;
  const warmSearchTexts = createSearchWarmer(state);
  let made: Made | undefined;

  let started = 0;
  let applied = 0;
  const rebuild = async (): Promise<void> => {
    const generation = ++started;
    // Which units there are: nothing open, so no folder and no item is read.
    const unitsOnly = await openVaultView(cache, { vmk, keyPair, open: new Set(), vaultKeys, memo, items: false });
    const units = unitsOnly.units;
    locks.setUnits(units, state.firstList ? { initial: true, restore: state.restore } : {});
    const ownPassword = new Set(units.filter((u) => u.locked).map((u) => u.id));
    for (const id of locks.openIds()) if (ownPassword.has(id) && !vaultKeys.has(id)) locks.close(id);
    for (const id of [...vaultKeys.keys()]) if (!locks.isOpen(id)) vaultKeys.delete(id);
    if (units.length > 0) state.firstList = false;
    let reportAllClosed = false;
    if (locks.openIds().size > 0) state.allClosedReported = false;
    else if (!state.firstList && units.length > 0 && !state.allClosedReported) {
      state.allClosedReported = true;
      reportAllClosed = true;
    }
    // Taken before anything is read: a write that lands during the read moves a revision on.
    const making = {
      revisions: VIEW_PREFIXES.map((prefix) => cache.revision(prefix)),
      open: [...locks.openIds()].sort(),
      keys: [...vaultKeys].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)),
    };
    // The view shown is still the one made last (a wipe replaces it) and nothing it was made from changed.
    const unchanged = made !== undefined && made.view === state.view && sameMaking(made, making);
    const full = unchanged ? state.view : await openVaultView(cache, { vmk, keyPair, open: new Set(making.open), vaultKeys, memo });
    // Rebuilds may overlap; the one started last stands.
    if (generation > applied) {
      applied = generation;
      state.view = full;
      made = { ...making, view: full };
    }
    await summarise();
    warmSearchTexts();
    if (reportAllClosed) state.onAllClosed();
  };

  return {
    rebuild,
    async rebuildAndTell() {
      await rebuild();
      state.onChange();
    },
  };
}
