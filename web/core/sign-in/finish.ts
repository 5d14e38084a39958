// The end of every sign-in: the account keys opened, this device reused or registered, its own
// tokens taken, and only then the account, device, tokens and server stored together, so an
// abandoned sign-in never re-points the stored account. The cookie session ends either way.
import { fromBase64Url, openAccount, openAccountKeys, sealDeviceKeys, toBase64Url, type AccountRecord } from "../../crypto";
import { ApiError, registerDevice, type HttpClient, type TokenSet } from "../../service";
import { forgetPin } from "../account/forget-pin";
import { UNLOCKED_BY_PASSWORD } from "../pin/unlock-kind";
import type { CoreKernel } from "../kernel";
import { dropContext } from "../session/drop-context";
import { openAfterUnlock } from "../session/complete-unlock";
import { accountOf } from "../session/stored-session";
import type { CoreStatus } from "../status";
import { LOCAL, SESSION, isObject } from "../store-keys";
import type { PendingSignIn } from "./pending";
import { reuseDevice } from "./reuse-device";

/** The service's user record as the second step answers it. */
export interface SignedInUser {
  id: string;
  email: string;
  record: AccountRecord;
  signPublicKey?: string;
  phoneSignin?: unknown;
}

function userOf(me: unknown): SignedInUser {
  if (!isObject(me) || typeof me.id !== "string" || !isObject(me.record)) throw new ApiError(0, "offline");
  return me as unknown as SignedInUser;
}

function tokensOf(answer: unknown): TokenSet {
  if (!isObject(answer) || typeof answer.accessToken !== "string" || typeof answer.refreshToken !== "string") {
    throw new ApiError(0, "offline");
  }
  return { accessToken: answer.accessToken, refreshToken: answer.refreshToken };
}

async function storeSignedIn(
  kernel: CoreKernel,
  pending: PendingSignIn,
  client: HttpClient,
  answer: unknown,
  givenVmk: Uint8Array | null,
): Promise<void> {
  const { options, local } = kernel;
  const me = userOf(answer);
  const { vmk } = givenVmk
    ? await openAccountKeys(givenVmk, me.record)
    : await openAccount(await fromBase64Url(String(pending.kek)), me.record);

  const self =
    (await reuseDevice(kernel, client, vmk, me.id)) ??
    (await registerDevice(client, { vmk, me, platform: options.platform, name: options.deviceName }));
  const tokens = tokensOf(await client.post(`/api/devices/${encodeURIComponent(self.deviceId)}/tokens`, {}));

  const stored = await local.get([LOCAL.account, LOCAL.keptCacheUser]);
  const before = accountOf(stored[LOCAL.account]);
  // A session still open belongs to the account signed in before; it must not serve this one.
  dropContext(kernel);
  if (!before || before.userId !== me.id) {
    const keptForThisUser = !before && stored[LOCAL.keptCacheUser] === me.id;
    if (!keptForThisUser) await options.cacheStore.clear();
    await forgetPin(kernel);
    await local.remove(LOCAL.extensionKeys);
    await kernel.session.remove([SESSION.units, SESSION.vaultKeys, SESSION.seen]);
  }
  await local.set({
    [LOCAL.server]: pending.server,
    [LOCAL.account]: { userId: me.id, email: me.email, record: me.record },
    [LOCAL.device]: { deviceId: self.deviceId, wrapped: await sealDeviceKeys(vmk, self.deviceId, self.device) },
    [LOCAL.tokens]: tokens,
  });
  await local.remove(LOCAL.keptCacheUser);
  await kernel.session.set({ [SESSION.unlocked]: { vmk: await toBase64Url(vmk), ...UNLOCKED_BY_PASSWORD } });
}

export async function finishSignIn(
  kernel: CoreKernel,
  pending: PendingSignIn,
  client: HttpClient,
  me: unknown,
  vmk: Uint8Array | null,
): Promise<CoreStatus> {
  let failure: { error: unknown } | null = null;
  try {
    await storeSignedIn(kernel, pending, client, me, vmk);
  } catch (error) {
    failure = { error };
  }
  try {
    await client.post("/api/logout");
  } catch {
    // The device has its own tokens now, or nothing was stored; the cookie session is not needed.
  }
  await kernel.session.remove(SESSION.pending);
  if (failure) throw failure.error;
  return openAfterUnlock(kernel);
}
