// The vault kept on the device: the record store and its encrypted cache with the decrypt memo
// (store/), delta sync and the outbox (sync/), the decrypting view and search (view/), unit locks
// (units/), the sealed preferences (prefs/) and the vault client that assembles them (client/).
export {
  CACHE_DATABASE,
  CACHE_OBJECT_STORE,
  createRecordStore,
  keyInPrefix,
  prefixUpperBound,
  type RecordStore,
  type RecordStoreOptions,
  type RecordWrite,
} from "./store/record-store";
export * from "./store/record-keys";
export {
  createEncryptedCache,
  type CacheWrite,
  type CacheWriteOptions,
  type EncryptedCache,
  type EncryptedCacheOptions,
} from "./store/encrypted-cache";
export type * from "./sync/sync-records";
export { FIRST_CURSOR, applySyncDelta, readSyncDelta, syncOnce, type SyncOnceResult } from "./sync/delta-sync";
export * from "./units/unit-locks";
export * from "./prefs/user-prefs";
export { createDecryptMemo, type DecryptMemo } from "./store/decrypt-memo";
export {
  listOutbox,
  outboxInFlight,
  pushOutbox,
  queueChange,
  type OutboxChange,
  type OutboxDelete,
  type OutboxEntry,
  type OutboxFolder,
  type OutboxPut,
  type PushOptions,
  type PushResult,
} from "./sync/outbox";
export {
  SHARED_UNIT,
  UNREADABLE_VALUE,
  isSharedFolder,
  openVaultView,
  type OpenFolder,
  type OpenVault,
  type VaultItem,
  type VaultView,
  type VaultViewOptions,
} from "./view/vault-view";
export { searchItems, searchQuery, searchText } from "./view/vault-search";
export {
  createVaultClient,
  type ClientUnit,
  type NewFolder,
  type OpenUnitProof,
  type SaveRequest,
  type SyncResult,
  type VaultClient,
  type VaultClientOptions,
} from "./client/vault-client";
