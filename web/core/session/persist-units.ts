// Keeps the open units and the opened own-password vault keys in the session store, so a session
// rebuilt later in the same program run (after a reload of the context) opens the same units.
import { toBase64Url } from "../../crypto";
import type { CoreKernel } from "../kernel";
import { SESSION } from "../store-keys";

export async function persistUnits(kernel: CoreKernel): Promise<void> {
  const context = kernel.context;
  if (!context) return;
  const snapshot = context.client.locks.snapshot();
  const keys: Record<string, string> = {};
  for (const [id, key] of context.vaultKeys) keys[id] = await toBase64Url(key);
  // A lock that began meanwhile has removed these keys; they must stay removed.
  if (kernel.context !== context) return;
  await kernel.session.set({ [SESSION.units]: snapshot, [SESSION.vaultKeys]: keys });
}
