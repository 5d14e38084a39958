// The vault client: what the core works with while the account is unlocked. It owns the encrypted
// cache, the unit-lock manager, the current decrypted view and a summary of the outbox; it runs sync
// passes (pull, then push), answers reads and searches over the open units, queues item writes,
// makes and deletes folders on the service, opens and closes units, and keeps the sealed preferences.
// Made once per unlock; everything it decrypted goes with it at lock. Each of those jobs is a part in
// this folder working on one shared state record; this file puts the parts together.
import type { BoxKeyPair } from "../../crypto";
import type { RankedLogin } from "../../items";
import type { HttpClient } from "../../service";
import type { RecordStore } from "../store/record-store";
import type { PushResult } from "../sync/outbox";
import type { OpenAnswer, Unit, UnitLocks, UnitProof } from "../units/unit-locks";
import type { UserPrefs } from "../prefs/user-prefs";
import type { OpenFolder, OpenVault, VaultItem } from "../view/vault-view";
import { createClientState, emptyPending, emptyView } from "./client-state";
import { createFolders } from "./folders";
import { createItemWrites } from "./item-writes";
import { createListing } from "./listing";
import { createOutboxSummary } from "./outbox-summary";
import { createPreferences } from "./preferences";
import { createSyncLoop } from "./sync-loop";
import { createUnits } from "./units";
import { createViewBuilder } from "./view-builder";

export interface VaultClientOptions {
  http: HttpClient;
  store: RecordStore;
  vmk: Uint8Array;
  keyPair: BoxKeyPair;
  newId?: () => string;
  now?: () => Date;
  onChange?: () => void;
  onFlush?: (result: PushResult) => void;
  lockMinutes?: number;
  prefs?: unknown;
  restore?: unknown;
  onAllClosed?: () => void;
  /** Keys of own-password vaults opened with their passwords; the client adds and forgets keys here. */
  vaultKeys?: Map<string, Uint8Array>;
}

export interface SyncResult {
  online: boolean;
  sent: number;
  conflicts: PushResult["conflicts"];
  failed: PushResult["failed"];
}

/** A unit as the client lists it: closed as the manager now says, with its vault's name. */
export interface ClientUnit extends Unit {
  closed: boolean;
  name: string;
}

/** A proof for `openUnit`: {vmk} for an ordinary unit, {password} for an own-password vault. */
export interface OpenUnitProof extends UnitProof {
  password?: unknown;
}

export interface SaveRequest {
  id?: string;
  folderId?: string;
  value: unknown;
}

export interface NewFolder {
  vaultId?: string;
  name: unknown;
  parentId?: string | null;
  kind?: string;
}

export interface VaultClient {
  readonly online: boolean;
  readonly vaults: OpenVault[];
  readonly folders: OpenFolder[];
  readonly units: ClientUnit[];
  readonly locks: UnitLocks;
  readonly pendingCount: number;
  sync(): Promise<SyncResult>;
  items(): VaultItem[];
  item(id: string): VaultItem | null;
  search(query: unknown, options?: { touch?: boolean }): VaultItem[];
  match(pageUrl: string): VaultItem[];
  matchTiers(pageUrl: string): RankedLogin<VaultItem>[];
  save(request: SaveRequest): Promise<string>;
  remove(id: string): Promise<void>;
  createFolder(folder: NewFolder): Promise<string>;
  deleteFolder(id: string): Promise<void>;
  ensureBaseList(name: string): Promise<string>;
  openUnit(unitId: string, proof?: OpenUnitProof): Promise<OpenAnswer>;
  closeUnit(unitId: string): Promise<void>;
  vaultKey(unitId: string): Uint8Array | null;
  lockTick(): Promise<{ closed: string[]; allClosed: boolean }>;
  setPrefs(prefs: unknown): void;
  loadPrefs(): Promise<UserPrefs>;
  savePrefs(prefs: unknown): Promise<UserPrefs>;
  setVaultArt(unitId: string, picture?: string | null): Promise<UserPrefs>;
  wipe(): Promise<void>;
}

export async function createVaultClient(options: VaultClientOptions): Promise<VaultClient> {
  const state = await createClientState(options);
  const summarise = createOutboxSummary(state);
  const views = createViewBuilder(state, summarise);
  const listing = createListing(state);
  const prefs = createPreferences(state);
  const syncLoop = createSyncLoop(state, { views, summarise, loadPrefs: prefs.loadQuietly });
  const { sync } = syncLoop;

  const client: VaultClient = {
    get online() {
      return state.online;
    },
    get vaults() {
      return [...state.view.vaults.values()];
    },
    get folders() {
      return [...state.view.folders.values()];
    },
    get units() {
      const { view, locks } = state;
      return view.units.map((unit) => ({ ...unit, closed: !locks.isOpen(unit.id), name: view.vaults.get(unit.id)?.name ?? "" }));
    },
    locks: state.locks,
    get pendingCount() {
      return state.pending.puts.size + state.pending.deletes.size;
    },

    sync,
    items: listing.items,
    item: listing.item,
    search: listing.search,
    match: listing.match,
    matchTiers: listing.matchTiers,
    ...createItemWrites(state, listing, syncLoop),
    ...createFolders(state, sync),
    ...createUnits(state, views.rebuildAndTell),
    setPrefs: prefs.setPrefs,
    loadPrefs: prefs.loadPrefs,
    savePrefs: prefs.savePrefs,
    setVaultArt: prefs.setVaultArt,

    async wipe() {
      await state.store.clear();
      state.view = emptyView();
      state.pending = emptyPending();
    },
  };

  await views.rebuild();
  return client;
}
