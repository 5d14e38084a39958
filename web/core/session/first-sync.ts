// One sync round after opening; waited for only when nothing is cached yet, so unlocking a device
// with a cache never waits for the network.
import type { CoreKernel } from "../kernel";

export async function waitFirstSync(kernel: CoreKernel): Promise<void> {
  const context = kernel.context;
  if (!context) return;
  const round = context.client.sync().then(
    () => undefined,
    () => undefined,
  );
  if (context.client.vaults.length === 0 && context.client.folders.length === 0) await round;
}
