// The sync-service client: request layer, error type, client kinds, bearer tokens, the realtime
// channel, devices and clips, audit and organisation policy, phone sign-in and unlock, the encrypted
// cache with delta sync, the outbox, the decrypting vault view and the vault client.
export { ApiError, isApiError } from "./api-error";
export { apiRequest, type ApiAnswer } from "./api-request";
export type { CredentialsMode, FetchAnswer, FetchFn, FetchRequest, HttpMethod } from "./fetch-types";
export {
  authenticatedClient,
  cookieSessionClient,
  createHttpClient,
  plainClient,
  type HttpClient,
  type HttpClientOptions,
  type TokenAuthority,
} from "./http-client";
export { createTokenAuth, type TokenAuth, type TokenAuthOptions } from "./token-auth";
export { createTokenHolders, type TokenHolders } from "./token-holders";
export type { TokenSet } from "./token-set";
export {
  connectRealtime,
  messageKind,
  REVOKED_CLOSE_CODE,
  type RealtimeChannel,
  type RealtimeOptions,
  type RealtimeSocket,
  type RealtimeSocketConstructor,
  type RealtimeStopReason,
} from "./realtime";
export { realtimeAddress, reconnectDelay, REALTIME_MAX_DELAY_MS, REALTIME_MIN_DELAY_MS } from "./realtime-backoff";
export {
  ensureAccountSignKey,
  registerDevice,
  listDevices,
  sendTargets,
  isRevoked,
  deviceNameContext,
  type KnownDevice,
  type RegisterDeviceInput,
} from "./devices";
export { sendClip, receiveClips, type ClipEnvelope, type ClipSender, type ReceivedClip, type ThisDevice } from "./clips";
export { auditEvent, auditFieldName, sendAuditEvents, type AuditAction, type AuditEvent } from "./audit";
export { defaultPolicy, normalisePolicy, POLICY_CLASS_NAMES, type PolicyClassName, type TenantPolicy } from "./tenant-policy";
export {
  readTenantPin,
  resolvePolicy,
  tenantPinContext,
  type PolicyProblem,
  type PolicyResolution,
  type Tenant,
  type TenantPin,
} from "./tenant-pin";
export {
  startPhoneSignIn,
  startPhoneFreeSignIn,
  openPhoneAnswer,
  cancelPhoneSignIn,
  startPhoneUnlock,
  pollPhoneUnlock,
  cancelPhoneUnlock,
  type PhoneSignInRequest,
  type PhoneFreeSignInRequest,
  type PhoneUnlockRequest,
  type UnlockWho,
} from "./phone";
export {
  CACHE_DATABASE,
  CACHE_OBJECT_STORE,
  createRecordStore,
  type RecordStore,
  type RecordStoreOptions,
  type RecordWrite,
} from "./record-store";
export { createMemoryRecordStore, type MemoryRecordStore } from "./memory-record-store";
export * from "./record-keys";
export {
  createEncryptedCache,
  type CacheWrite,
  type CacheWriteOptions,
  type EncryptedCache,
  type EncryptedCacheOptions,
} from "./encrypted-cache";
export type * from "./sync-records";
export { FIRST_CURSOR, applySyncDelta, readSyncDelta, syncOnce, type SyncOnceResult } from "./delta-sync";
export * from "./unit-locks";
export * from "./user-prefs";
export { createDecryptMemo, type DecryptMemo } from "./decrypt-memo";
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
} from "./outbox";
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
} from "./vault-view";
export { searchItems, searchQuery, searchText } from "./vault-search";
export {
  createVaultClient,
  type ClientUnit,
  type NewFolder,
  type OpenUnitProof,
  type SaveRequest,
  type SyncResult,
  type VaultClient,
  type VaultClientOptions,
} from "./vault-client";
