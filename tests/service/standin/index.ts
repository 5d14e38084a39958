// What tests and later route modules use of the stand-in.
export { ManualClock, systemClock, type Clock } from "./clock";
export { startStandIn, type StandIn, type StandInOptions } from "./server";
export { addAccount, addDevice, accountSignKeys, deriveLoginKeys, type AccountFixture, type AccountOptions, type DeviceFixture, type DeviceKeys } from "./fixture";
export type { Fault, Hang } from "./faults";
export type { Route, RouteModule, RouteContext, Reply } from "./route";
export { ok, done, routeName } from "./route";
export { fail, ServiceError } from "./errors";
export { DEFAULT_MODULES } from "./modules";
export { totpCode } from "./totp";
export { realtimeHub, RealtimeHub, TICKET_LIFETIME_MS, REVOKED_CLOSE_CODE } from "./realtime-hub";
export { clipRelay, ClipRelay, type StoredClip } from "./clip-relay";
export { auditLog, type StoredAuditEvent } from "./routes/audit";
export { addTenant, signPolicy, type TenantFixture, type SignedPolicy } from "./tenants";
export { phoneRequests, PHONE_REQUEST_LIFETIME_MS } from "./phone-requests";
export { PhoneSimulator, type ShownRequest } from "./phone-simulator";
