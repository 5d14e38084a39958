// Sync passes: pull the service's changes, read the preferences again if they changed, rebuild the
// view, push the outbox, and pull once more after sending. One pass runs at a time; a sync asked for
// while one runs makes it go round once more (see passesInTurn). An unreachable service only marks the client offline.
import { ownField } from "../../json";
import { ApiError, isApiError } from "../../service";
import { folderKey as folderRecordKey, itemKey, vaultKey as vaultRecordKey } from "../store/record-keys";
import { syncOnce } from "../sync/delta-sync";
import { pushOutbox, queueChange, type OutboxChange, type OutboxFolder } from "../sync/outbox";
import { openVaultView, type VaultView } from "../view/vault-view";
import type { ClientState } from "./client-state";
import { type PassRun, passesInTurn } from "./passes-in-turn";
import type { ViewBuilder } from "./view-builder";
import type { SyncResult } from "./vault-client";

export interface SyncLoop {
  sync(): Promise<SyncResult>;
  /** Puts a change in the outbox, shows it at once and starts a pass to send it. */
  queue(change: OutboxChange): Promise<void>;
  /** Rebuilds the view when the cache holds another version of one of these items than the view. */
  catchUp(ids: Iterable<string>): Promise<void>;
}

export interface SyncLoopParts {
  views: ViewBuilder;
  summarise: () => Promise<void>;
  loadPrefs: () => Promise<unknown>;
}

export function createSyncLoop(state: ClientState, { views, summarise, loadPrefs }: SyncLoopParts): SyncLoop {
  const { http, cache, vmk, keyPair, vaultKeys, memo } = state;

  const pull = async (): Promise<void> => {
    const pulled = await syncOnce(http, cache);
    if (pulled.prefs) state.prefsStale = true;
  };

  // The folder a push writes into: the current view's; else one of a closed ordinary unit; a folder
  // of a closed own-password vault makes its changes wait.
  const folderLookup = () => {
    let everyUnit: VaultView | undefined;
    return {
      reset: () => {
        everyUnit = undefined;
      },
      get: async (folderId: string): Promise<OutboxFolder | undefined> => {
        const here = state.view.folders.get(folderId);
        if (here) return here;
        everyUnit ??= await openVaultView(cache, { vmk, keyPair, vaultKeys, memo, items: false });
        const there = everyUnit.folders.get(folderId);
        if (there) return there;
        const vaultId = ownField(await cache.get(folderRecordKey(folderId)), "vaultId");
        if (typeof vaultId === "string" && ownField(await cache.get(vaultRecordKey(vaultId)), "locked") === true) {
          throw new ApiError(423, "vault_closed");
        }
        return undefined;
      },
    };
  };

  const pass = async (run: SyncResult): Promise<void> => {
    try {
      await pull();
      if (state.prefsStale) {
        try {
          await loadPrefs();
        } catch {
          // Tried again at the next pass.
        }
      }
      await views.rebuild();
      const folders = folderLookup();
      const pushed = await pushOutbox({
        http,
        cache,
        getFolder: folders.get,
        refresh: async () => {
          await pull();
          await views.rebuild();
          folders.reset();
        },
        newId: state.newId,
        now: state.now,
      });
      if (pushed.sent > 0) await pull();
      run.sent += pushed.sent;
      // Appended one by one: a list spread into push() overflows the call stack past ~100,000.
      for (const conflict of pushed.conflicts) run.conflicts.push(conflict);
      for (const failure of pushed.failed) run.failed.push(failure);
      if (pushed.sent > 0 || pushed.conflicts.length > 0 || pushed.failed.length > 0) state.onFlush(pushed);
      state.online = true;
    } catch (error) {
      if (!(isApiError(error) && error.status === 0)) {
        try {
          await views.rebuildAndTell();
        } catch {
          // The pass's own failure is the one to report.
        }
        throw error;
      }
      state.online = false;
    }
    await views.rebuildAndTell();
  };

  const sync = passesInTurn((): PassRun<SyncResult> => {
    const run: SyncResult = { online: state.online, sent: 0, conflicts: [], failed: [] };
    return { pass: () => pass(run), answer: () => ({ ...run, online: state.online }) };
  });

  // A push writes each sent item into the cache and takes it out of the outbox, but the view is
  // rebuilt from the cache only at the pass's end. Until then a change made meanwhile would be based
  // on the view's older copy (and come back as a conflict copy), and a new outbox summary would no
  // longer lay the sent items over a view that lacks them (so they would vanish from the list).
  const viewBehind = async (ids: Iterable<string>): Promise<boolean> => {
    for (const id of ids) {
      const version = ownField(await cache.get(itemKey(id)), "version");
      if ((typeof version === "number" ? version : 0) !== (state.view.items.get(id)?.version ?? 0)) return true;
    }
    return false;
  };
  const catchUp = async (ids: Iterable<string>): Promise<void> => {
    if (await viewBehind(ids)) await views.rebuild();
  };

  return {
    sync,
    catchUp,
    async queue(change) {
      await queueChange(cache, change);
      const before = state.pending;
      await summarise();
      const { puts, deletes } = state.pending;
      const settled = [...before.puts.keys(), ...before.deletes].filter((id) => !puts.has(id) && !deletes.has(id));
      await catchUp(settled);
      state.onChange();
      sync().catch(() => undefined);
    },
  };
}
