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
