export type { AccountState, AccountStatus, CodeStatus, CoreStatus, SignedOutStatus } from "../../core";
export type { CoreArgs, CoreCallError, CoreCaller, FrameShell, LockChangeSubscribe, ScreenSeam } from "./core-seam";
export { coreCallError } from "./core-seam";
export { SeamContext, useCallCore, useSeam } from "./seam-context";
export { frameShell } from "./frame-shell";
