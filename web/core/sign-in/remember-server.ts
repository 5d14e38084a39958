// The server a sign-in goes to is remembered for the sign-in screen at once when no account is
// stored. While one is, only a finished sign-in may change the stored server, together with the
// account: an abandoned sign-in elsewhere must not send this account's tokens to another service.
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";

export async function rememberServer(kernel: CoreKernel, server: string): Promise<void> {
  const account = (await kernel.local.get([LOCAL.account]))[LOCAL.account];
  if (!isObject(account)) await kernel.local.set({ [LOCAL.server]: server });
  await kernel.local.remove(LOCAL.signedOutReason);
}
