// Forgets this computer's PIN: the stored record and the key-store entry (whose failure is ignored:
// without the record the entry opens nothing).
import type { CoreKernel } from "../kernel";
import { LOCAL } from "../store-keys";

export async function forgetPin(kernel: CoreKernel): Promise<void> {
  await kernel.local.remove(LOCAL.deviceUnlock);
  try {
    await kernel.options.keystore?.remove();
  } catch {
    // Ignored, as above.
  }
}
