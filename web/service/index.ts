// The sync-service client: request layer, error type, client kinds and bearer tokens.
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
  CACHE_DATABASE,
  CACHE_OBJECT_STORE,
  createRecordStore,
  type RecordStore,
  type RecordStoreOptions,
  type RecordWrite,
} from "./record-store";
export { createMemoryRecordStore, type MemoryRecordStore } from "./memory-record-store";
export * from "./record-keys";
export { createEncryptedCache, type CacheWrite, type CacheWriteOptions, type EncryptedCache } from "./encrypted-cache";
export type * from "./sync-records";
export { FIRST_CURSOR, applySyncDelta, readSyncDelta, syncOnce, type SyncOnceResult } from "./delta-sync";
export * from "./unit-locks";
export * from "./user-prefs";
