// A signed-in user with a vault, a file folder and a list, a vault client over them, and the
// services record the documents handlers are built from, with a fake shell kept in memory.
import { randomUUID } from "node:crypto";
import { newFolderKeys } from "../../../web/crypto";
import {
  createDocumentHandlers,
  OpenCopies,
  type DocumentHandlerServices,
  type DocumentHandlerTable,
  type DocumentMessage,
  type DocumentSession,
  type FolderRef,
} from "../../../web/documents";
import { fieldValue } from "../../../web/items";
import { ApiError, defaultPolicy } from "../../../web/service";
import { createVaultClient, type VaultClient } from "../../../web/vault";
import { createMemoryRecordStore } from "../../support/memory-record-store";
import type { StandIn } from "../standin/server";
import { createVault, signedIn, type KeyedRecord, type SignedIn } from "../vault-scenario";
import { FakeShell, shellOperations } from "./fake-shell";

export interface DocumentsUser {
  user: SignedIn;
  vault: KeyedRecord;
  files: KeyedRecord;
  list: KeyedRecord;
  client: VaultClient;
  session: DocumentSession;
}

/** A folder of the vault made with the client's own keys: a list, or a file folder with its keep. */
export async function createFolderOfKind(user: SignedIn, vault: KeyedRecord, name: string, kind: "list" | "folder", keep?: number): Promise<KeyedRecord> {
  const id = randomUUID();
  const keys = await newFolderKeys(vault.key, id, name, kind, keep);
  await user.http.post(`/api/vaults/${vault.id}/folders`, {
    id,
    wrappedFolderKey: keys.wrappedFolderKey,
    encryptedName: keys.encryptedName,
    vaultKeyVersion: 1,
  });
  return { id, key: keys.folderKey };
}

export const createFileFolder = (user: SignedIn, vault: KeyedRecord, name: string, keep?: number): Promise<KeyedRecord> =>
  createFolderOfKind(user, vault, name, "folder", keep);

export const createList = (user: SignedIn, vault: KeyedRecord, name: string): Promise<KeyedRecord> => createFolderOfKind(user, vault, name, "list");

export async function clientFor(user: SignedIn): Promise<VaultClient> {
  const client = await createVaultClient({
    http: user.http,
    store: createMemoryRecordStore(),
    vmk: user.account.vmk,
    keyPair: user.account.keyPair,
  });
  await client.sync();
  return client;
}

export async function documentsUser(service: StandIn, email: string, keep?: number): Promise<DocumentsUser> {
  const user = await signedIn(service, email);
  const vault = await createVault(user, "Home");
  const files = await createFileFolder(user, vault, "Files", keep);
  const list = await createList(user, vault, "Records");
  const client = await clientFor(user);
  return { user, vault, files, list, client, session: { http: user.http, client, policy: defaultPolicy() } };
}

/** The folder reference of a folder as the client sees it. */
export function refOf(client: VaultClient, folderId: string): FolderRef {
  const folder = client.folders.find((f) => f.id === folderId);
  if (!folder?.key) throw new Error(`folder ${folderId} is not open`);
  return { id: folder.id, vaultId: folder.vaultId, name: folder.name, kind: folder.kind ?? "list", keep: folder.keep, key: folder.key, keyVersion: folder.keyVersion };
}

export interface Harness {
  services: DocumentHandlerServices;
  handlers: DocumentHandlerTable;
  shell: FakeShell;
  copies: OpenCopies;
  copied: { value: string; clearAfterMs: number }[];
  audited: { action: string; itemId: string; field: string }[];
  steps: string[];
  /** Makes ensureOpen fail as it does while the app is locked. */
  lock(): void;
  unlock(): void;
  signOut(): Promise<void>;
}

export function handlersFor(session: DocumentSession | null, now: () => number = () => Date.now()): Harness {
  const shell = new FakeShell();
  const copies = new OpenCopies();
  const copied: Harness["copied"] = [];
  const audited: Harness["audited"] = [];
  const steps: string[] = [];
  const signOutListeners: (() => Promise<void> | void)[] = [];
  let open = session;
  const services: DocumentHandlerServices = {
    ensureOpen: async () => {
      steps.push("ensureOpen");
      if (!open) throw new ApiError(423, "locked");
      return open;
    },
    touch: async () => {
      steps.push("touch");
    },
    ApiError,
    clipboard: async (value, clearAfterMs) => {
      copied.push({ value, clearAfterMs });
    },
    audit: async (_context, action, itemId, field) => {
      audited.push({ action, itemId, field });
    },
    now,
    valueOf: fieldValue,
    ...shellOperations(shell),
    onSignOut: (listener) => signOutListeners.push(listener),
  };
  return {
    services,
    handlers: createDocumentHandlers(services, copies),
    shell,
    copies,
    copied,
    audited,
    steps,
    lock: () => {
      open = null;
    },
    unlock: () => {
      open = session;
    },
    signOut: async () => {
      open = null;
      for (const listener of signOutListeners) await listener();
    },
  };
}

/** A picked file as the web view's File: name, type, size and slices, here over bytes in memory. */
export function pickedFile(name: string, bytes: Uint8Array | string, type = ""): File {
  const data = typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes;
  return new File([data as Uint8Array<ArrayBuffer>], name, { type });
}

/** The status and code of the ApiError a call is refused with. */
export async function refusal(promise: Promise<unknown>): Promise<{ status: number; code: string }> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof ApiError) return { status: error.status, code: error.code };
    throw error;
  }
  throw new Error("not refused");
}

export type HandlerCall = (type: string, args?: Record<string, unknown>) => Promise<unknown>;

/** Sends one message of a type with its arguments straight to the harness's handler table. */
export function caller(harness: Pick<Harness, "handlers">): HandlerCall {
  return (type, args = {}) => {
    const handler = (harness.handlers as unknown as Record<string, ((message: DocumentMessage) => Promise<unknown>) | undefined>)[type];
    if (!handler) throw new Error(`no handler ${type}`);
    return handler({ type, ...args });
  };
}

/** What a call failed with; fails itself when the call succeeded. */
export async function failure(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error("did not fail");
}
