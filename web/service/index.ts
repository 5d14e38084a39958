// The sync-service client: the request layer, error type, client kinds and realtime channel (http/),
// bearer tokens and phone sign-in and unlock (auth/), devices, clips, audit and organisation policy
// (account/). What the device keeps of the vault lives in web/vault.
export { ApiError, isApiError } from "./http/api-error";
export { apiRequest, type ApiAnswer } from "./http/api-request";
export type { CredentialsMode, FetchAnswer, FetchFn, FetchRequest, HttpMethod } from "./http/fetch-types";
export {
  authenticatedClient,
  cookieSessionClient,
  createHttpClient,
  plainClient,
  type HttpClient,
  type HttpClientOptions,
  type TokenAuthority,
} from "./http/http-client";
export { createTokenAuth, type TokenAuth, type TokenAuthOptions } from "./auth/token-auth";
export { createTokenHolders, type TokenHolders } from "./auth/token-holders";
export type { TokenSet } from "./auth/token-set";
export {
  connectRealtime,
  messageKind,
  REVOKED_CLOSE_CODE,
  type RealtimeChannel,
  type RealtimeOptions,
  type RealtimeSocket,
  type RealtimeSocketConstructor,
  type RealtimeStopReason,
} from "./http/realtime";
export { realtimeAddress, reconnectDelay, REALTIME_MAX_DELAY_MS, REALTIME_MIN_DELAY_MS } from "./http/realtime-backoff";
export {
  ensureAccountSignKey,
  registerDevice,
  listDevices,
  sendTargets,
  isRevoked,
  deviceNameContext,
  type KnownDevice,
  type RegisterDeviceInput,
} from "./account/devices";
export { sendClip, receiveClips, type ClipEnvelope, type ClipSender, type ReceivedClip, type ThisDevice } from "./account/clips";
export { auditEvent, auditFieldName, sendAuditEvents, type AuditAction, type AuditEvent } from "./account/audit";
export { defaultPolicy, normalisePolicy, POLICY_CLASS_NAMES, type PolicyClassName, type TenantPolicy } from "./account/tenant-policy";
export {
  readTenantPin,
  resolvePolicy,
  tenantPinContext,
  type PolicyProblem,
  type PinOptions,
  type PolicyResolution,
  type Tenant,
  type TenantPin,
} from "./account/tenant-pin";
export {
  DEVICE_PINS_KEY,
  localDevicePins,
  type DevicePin,
  type DevicePinStore,
  type LocalKeyValues,
} from "./account/device-pin";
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
} from "./auth/phone";
