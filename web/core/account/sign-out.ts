// Forgetting the account on this device, and the user's own sign-out that first asks the service
// to remove the device.
import { apiRequest, isApiError } from "../../service";
import type { CoreKernel } from "../kernel";
import { ensureOpen } from "../session/ensure-open";
import { dropContext } from "../session/drop-context";
import { tellSessionEnded } from "../session/session-ended";
import { readStatus, type CoreStatus } from "../status";
import { LOCAL, SESSION, isObject, type SignedOutReason } from "../store-keys";
import { forgetPin } from "./forget-pin";

/**
 * Forgets the account here. An automatic sign-out for "expired" keeps the encrypted record cache and
 * its outbox under the account's user id, so signing in to the same account again pushes the changes
 * that were waiting; every other sign-out clears them.
 */
export async function signOutLocally(kernel: CoreKernel, reason?: SignedOutReason): Promise<void> {
  const held = dropContext(kernel) !== null || Object.keys(await kernel.session.get([SESSION.unlocked])).length > 0;
  for (const step of kernel.signOutSteps) await Promise.resolve().then(step).catch(() => undefined);
  const account = (await kernel.local.get([LOCAL.account]))[LOCAL.account];
  const userId = isObject(account) && typeof account.userId === "string" ? account.userId : undefined;
  if (reason === "expired" && userId !== undefined) {
    await kernel.local.set({ [LOCAL.keptCacheUser]: userId });
  } else {
    await kernel.options.cacheStore.clear();
    await kernel.local.remove(LOCAL.keptCacheUser);
  }
  await kernel.session.remove([SESSION.unlocked, SESSION.pending, SESSION.seen, SESSION.units, SESSION.vaultKeys]);
  await kernel.local.remove([LOCAL.account, LOCAL.device, LOCAL.tokens, LOCAL.extensionKeys]);
  await forgetPin(kernel);
  if (reason !== undefined) await kernel.local.set({ [LOCAL.signedOutReason]: reason });
  // Only once everything is forgotten, so a host that starts afresh finds the account gone.
  if (held) tellSessionEnded(kernel);
}

async function logoutRequest(kernel: CoreKernel, server: string, tokens: Record<string, unknown>): Promise<void> {
  let context = kernel.context;
  if (!context) {
    const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
    if (isObject(unlocked)) context = await ensureOpen(kernel).catch(() => null);
  }
  if (context) {
    // The service tells the channel that this device is gone; that is this sign-out, not a removal.
    context.realtime?.close();
    await context.http.post("/api/logout");
    return;
  }
  const accessToken = typeof tokens.accessToken === "string" ? tokens.accessToken : "";
  await apiRequest(kernel.options.fetch, `${server}/api/logout`, "POST", { authorization: `Bearer ${accessToken}` }, {}, "omit");
}

export async function signOut(kernel: CoreKernel): Promise<CoreStatus> {
  const stored = await kernel.local.get([LOCAL.tokens, LOCAL.server]);
  const tokens = stored[LOCAL.tokens];
  let removed = true;
  if (isObject(tokens)) {
    try {
      await logoutRequest(kernel, typeof stored[LOCAL.server] === "string" ? (stored[LOCAL.server] as string) : "", tokens);
    } catch (error) {
      removed = isApiError(error) && error.code === "device_revoked";
    }
  }
  await signOutLocally(kernel, removed ? undefined : "not_removed");
  return readStatus(kernel);
}
