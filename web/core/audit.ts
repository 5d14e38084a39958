// The audit step: one use of a stored field reported at once as a signed batch of one. Every
// failure, of signing or of the service, is ignored; nothing is kept to send later.
import { auditEvent, sendAuditEvents, type AuditAction } from "../service";
import type { CoreKernel } from "./kernel";
import type { UnlockedContext } from "./unlocked-context";

export type AuditStepAction = AuditAction;

export async function auditUse(
  kernel: CoreKernel,
  context: UnlockedContext,
  action: AuditStepAction,
  itemId: string,
  field: string,
): Promise<void> {
  try {
    const events = [auditEvent(action, itemId, field, kernel.options.now())];
    await sendAuditEvents(context.http, { self: context.self, events });
  } catch {
    // Ignored, as above.
  }
}
