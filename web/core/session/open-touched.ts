// The start of every vault handler that uses the units: open the session, then keep the unit-lock
// snapshot in the session store.
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";
import { ensureOpen } from "./ensure-open";
import { persistUnits } from "./persist-units";

export async function openTouched(kernel: CoreKernel): Promise<UnlockedContext> {
  const context = await ensureOpen(kernel);
  await persistUnits(kernel);
  return context;
}
