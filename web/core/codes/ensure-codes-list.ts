// Before the Codes handlers answer: the codes home is made when missing, and several personal
// "Codes" vaults are merged. Every failure is swallowed; the handlers go on with the lists there are.
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";
import { CODES_NAME, codesHome } from "./codes-home";
import { mergeCodesVaults } from "./merge-codes-vaults";

export async function ensureCodesList(kernel: CoreKernel, context: UnlockedContext): Promise<void> {
  if (!codesHome(context.client)) {
    try {
      await context.client.ensureBaseList(CODES_NAME);
    } catch {
      // Offline or refused: no home for now.
    }
  }
  try {
    await mergeCodesVaults(kernel, context);
  } catch {
    // A merge that stopped half-way is taken up again by the next handler that runs it.
  }
}
