// The browser extension's unlock request: the vault master key sealed to the extension's key, only
// while this app is unlocked for the same account on the same server and only to a key the user
// approved. Refusals are answers, never failures. No request to the service is waited for.
import { fromBase64Url, sealTo, type SealedValue } from "../../crypto";
import type { CoreKernel } from "../kernel";
import { accountOf } from "../session/stored-session";
import { closeIdleUnits } from "../session/tick";
import { LOCAL, SESSION, isObject } from "../store-keys";
import { extensionKeyApproved } from "./key-approval";

export interface ExtensionUnlockRequest {
  type: "unlock";
  server: string;
  userId: string;
  publicKey: string;
}

export type ExtensionUnlockError = "off" | "locked" | "other_account" | "bad_request";

export type ExtensionUnlockAnswer = { ok: true; sealed: SealedValue } | { ok: false; error: ExtensionUnlockError };

const PUBLIC_KEY_BYTES = 32;

export const EXTENSION_UNLOCKED_NOTICE = {
  title: "Corvanith unlocked your browser",
  message: "The Corvanith extension was unlocked from this computer.",
} as const;

const refuse = (error: ExtensionUnlockError): ExtensionUnlockAnswer => ({ ok: false, error });

async function publicKeyOf(value: unknown): Promise<Uint8Array | null> {
  try {
    const bytes = await fromBase64Url(String(value));
    return bytes.length === PUBLIC_KEY_BYTES ? bytes : null;
  } catch {
    return null;
  }
}

async function sessionVmk(kernel: CoreKernel): Promise<Uint8Array | null> {
  const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
  return isObject(unlocked) && typeof unlocked.vmk === "string" ? fromBase64Url(unlocked.vmk) : null;
}

/** The signed-in account and server, when they are still the given ones. */
async function sameAccount(kernel: CoreKernel, userId: string, server: string): Promise<boolean> {
  const stored = await kernel.local.get([LOCAL.account, LOCAL.server]);
  return accountOf(stored[LOCAL.account])?.userId === userId && stored[LOCAL.server] === server;
}

function notifyUnlocked(kernel: CoreKernel): void {
  try {
    const shown = kernel.options.notify?.({ id: `unlocked-${kernel.options.now()}`, ...EXTENSION_UNLOCKED_NOTICE });
    if (shown instanceof Promise) shown.catch(() => undefined);
  } catch {
    // A notification that cannot be shown changes nothing.
  }
}

export async function unlockForExtension(kernel: CoreKernel, request: unknown): Promise<ExtensionUnlockAnswer> {
  const stored = await kernel.local.get([LOCAL.account, LOCAL.server, LOCAL.nativeHost]);
  if (stored[LOCAL.nativeHost] !== true) return refuse("off");
  await closeIdleUnits(kernel, { quickLock: true });
  const account = accountOf(stored[LOCAL.account]);
  const server = typeof stored[LOCAL.server] === "string" ? (stored[LOCAL.server] as string) : "";
  if (!account || !(await sessionVmk(kernel))) return refuse("locked");

  const asked = isObject(request) ? request : {};
  if (asked.type !== "unlock" || asked.server !== server || asked.userId !== account.userId) return refuse("other_account");
  const publicKey = await publicKeyOf(asked.publicKey);
  if (!publicKey) return refuse("bad_request");

  if (!(await extensionKeyApproved(kernel, { server, userId: account.userId, email: account.email }, publicKey))) return refuse("locked");
  // The user may have taken a while: the key is taken now, from a session of the same account.
  const vmk = (await sameAccount(kernel, account.userId, server)) ? await sessionVmk(kernel) : null;
  if (!vmk) return refuse("locked");
  notifyUnlocked(kernel);
  return { ok: true, sealed: await sealTo(publicKey, vmk) };
}
