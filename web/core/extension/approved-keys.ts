// The extension keys the user approved, kept in the local store for one account at a time: a record
// that names another account or server approves nothing.
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";

export interface ExtensionAccount {
  server: string;
  userId: string;
  email: string;
}

function keysOf(stored: unknown, account: ExtensionAccount): string[] {
  if (!isObject(stored) || stored.server !== account.server || stored.userId !== account.userId || !Array.isArray(stored.keys)) return [];
  return stored.keys.filter((key): key is string => typeof key === "string");
}

export async function approvedKeys(kernel: CoreKernel, account: ExtensionAccount): Promise<string[]> {
  return keysOf((await kernel.local.get([LOCAL.extensionKeys]))[LOCAL.extensionKeys], account);
}

/** Remembers an approval, unless the account signed in here changed while the user was asked. */
export async function rememberApprovedKey(kernel: CoreKernel, account: ExtensionAccount, key: string): Promise<void> {
  const stored = await kernel.local.get([LOCAL.account, LOCAL.server, LOCAL.extensionKeys]);
  const current = stored[LOCAL.account];
  if (!isObject(current) || current.userId !== account.userId || stored[LOCAL.server] !== account.server) return;
  const keys = keysOf(stored[LOCAL.extensionKeys], account);
  if (keys.includes(key)) return;
  await kernel.local.set({ [LOCAL.extensionKeys]: { server: account.server, userId: account.userId, keys: [...keys, key] } });
}

export async function forgetApprovedKeys(kernel: CoreKernel): Promise<void> {
  await kernel.local.remove(LOCAL.extensionKeys);
}
