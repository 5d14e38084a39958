// The client core: typed messages in, CoreAnswers out; the account state machine, sign-in, unlock
// and locking. Other modules import the core only through this file.
export { createCore, type Core, type CoreBase } from "./create-core";
export type { CoreAnswer, CoreFailure, CoreMessage, DocumentHandlers, MessageHandler } from "./message";
export type { CoreNotice, CoreOptions, KeyValueStore, Keystore } from "./options";
export type { DocumentsContext } from "./documents-context";
export type { SelfDevice, StoredAccount, UnlockedContext } from "./unlocked-context";
export type { AccountState, AccountStatus, CodeStatus, CoreStatus, SignedOutStatus } from "./status";
export { defaultServer, readStatus } from "./status";
export { checkServerUrl } from "./server-url";
export { LOCAL, LOCK_MINUTE_LIMITS, SESSION, type SignedOutReason } from "./store-keys";
export { failureOf } from "./answer";
export { withDeadline, SERVICE_DEADLINE_MS } from "./with-deadline";
export type { CoreKernel, ReceiveResult, ResolvedOptions } from "./kernel";
export type { CoreHandler, HandlerGroup } from "./handler-group";
export type { CoreMethods } from "./handler-groups";
export type { TickAnswer } from "./session/tick";
export type { PendingSignIn, PhoneRequestState } from "./sign-in/pending";
export type { AuditStepAction } from "./audit";
export type { BrowseAnswer, ListAnswer } from "./handlers/passwords-read";
export type { BrowseFolder, ItemDetail, ItemRow } from "./passwords/rows";
export type { ListEntry } from "./passwords/lists";
export type { SendTarget } from "./handlers/field-use";
export type { GenerateAnswer } from "./handlers/generate";
export type { AuthListAnswer, AuthReadAnswer, CodeRow } from "./handlers/codes";
export type { CodeChoice, CodeList } from "./codes/code-lists";
