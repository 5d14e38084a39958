// The audit step as copy, type and send run it: the answer waits for the audit request at most 3 s;
// a slower request goes on and its outcome is dropped, as every audit failure is.
import { auditUse, type AuditStepAction } from "../audit";
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";
import { SERVICE_DEADLINE_MS, withDeadline } from "../with-deadline";

export async function auditBriefly(
  kernel: CoreKernel,
  context: UnlockedContext,
  action: AuditStepAction,
  itemId: string,
  field: string,
): Promise<void> {
  await withDeadline(auditUse(kernel, context, action, itemId, field), SERVICE_DEADLINE_MS).catch(() => undefined);
}
