// What the documents handlers are built from: the core's own steps (the documents context) plus the
// shell's document commands that the desktop adapter adds. Only the members named here are read.
import type { AnyItemValue } from "../items";
import type { ApiError, HttpClient, TenantPolicy } from "../service";
import type { VaultClient } from "../vault";

/** The open session as the handlers use it: its authenticated client, vault client and policy. */
export interface DocumentSession {
  http: HttpClient;
  client: VaultClient;
  policy: Pick<TenantPolicy, "clipClearSeconds">;
}

/** The core's steps handed to the documents handlers. */
export interface DocumentsCoreSteps<S extends DocumentSession = DocumentSession> {
  /** Answers the open session, building it on first use; fails with 423 "locked" without one. */
  ensureOpen(): Promise<S>;
  /** Persists the unit-lock snapshot refreshed by this message's look-ups. */
  touch(): Promise<void>;
  ApiError: typeof ApiError;
  clipboard(value: string, clearAfterMs: number): Promise<unknown>;
  audit(context: S, action: "item.copy", itemId: string, field: string): Promise<void>;
  now(): number;
  valueOf(value: AnyItemValue, field: string, now: number): string;
}

/** The program a document copy is opened in. */
export type OpenUsing = "plumewick" | "default";

/** What the shell answers for an opened copy. */
export interface OpenedCopy {
  app: string;
  changed: boolean;
  path: string;
}

/** The shell's document commands, bound by the desktop adapter. */
export interface DocumentShell {
  /** Saves bytes as a download; answers the saved path. */
  save(name: string, bytes: Uint8Array, type: string): Promise<string>;
  /** Writes a private copy and opens it; with the office program it answers once that has exited. */
  open(name: string, bytes: Uint8Array, using: OpenUsing): Promise<OpenedCopy>;
  read(path: string): Promise<Uint8Array>;
  /** Wipes a copy; a saved download stays. */
  discard(path: string): Promise<unknown>;
  /** The size in bytes and last-write time in ms of a copy or saved download. */
  stat(path: string): Promise<readonly [number, number]>;
  plumewick(): Promise<boolean>;
}

export type DocumentServices<S extends DocumentSession = DocumentSession> = DocumentsCoreSteps<S> & DocumentShell;

/** A message as the core hands it over: its type and the arguments as further fields. */
export interface DocumentMessage {
  type?: string;
  [field: string]: unknown;
}

export type DocumentHandler = (message: DocumentMessage) => Promise<unknown>;
