// Ends the open session in memory at once: no handler can reach the keys through the core after
// this, and an opening still under way will not install itself. Handlers that already hold the
// context finish on their own reference.
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";

export function dropContext(kernel: CoreKernel): UnlockedContext | null {
  const context = kernel.context;
  kernel.context = null;
  kernel.opening = null;
  kernel.epoch += 1;
  try {
    context?.realtime?.close();
  } catch {
    // A channel that cannot close is dropped all the same.
  }
  // A holder keeps the device's signing key; the next session makes a fresh one.
  kernel.tokenHolders.forget();
  return context;
}
