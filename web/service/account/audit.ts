// Audit events: a use of a stored secret (copied, typed, sent) reported to the service in a batch
// signed by this device over the exact JSON text that is sent.
import { signAuditBatch } from "../../crypto";
import { ownField } from "../../json";
import { ApiError } from "../http/api-error";
import type { ThisDevice } from "./clips";
import type { HttpClient } from "../http/http-client";

export type AuditAction = "item.copy" | "item.fill" | "item.send";

export interface AuditEvent {
  action: AuditAction;
  itemId: string;
  field: string;
  at: string;
}

const FIELD_NAME_LENGTH = 64;

/**
 * The field name as the service takes it: its first 64 characters, each one outside A-Z, a-z, 0-9,
 * "_", "." and "-" replaced by "_" (so a custom field "custom:3" is reported as "custom_3").
 */
export function auditFieldName(field: string): string {
  return Array.from(field).slice(0, FIELD_NAME_LENGTH).join("").replace(/[^A-Za-z0-9_.-]/gu, "_");
}

export function auditEvent(action: AuditAction, itemId: string, field: string, now: number): AuditEvent {
  return { action, itemId, field: auditFieldName(field), at: new Date(now).toISOString() };
}

/** Sends one signed batch and answers how many events the service took; an empty list sends nothing. */
export async function sendAuditEvents(
  http: Pick<HttpClient, "post">,
  { self, events }: { self: ThisDevice; events: readonly AuditEvent[] },
): Promise<number> {
  if (events.length === 0) return 0;
  const text = JSON.stringify(events);
  const signature = await signAuditBatch(self.device, self.deviceId, text);
  const answer = await http.post("/api/audit/events", { deviceId: self.deviceId, events: text, signature });
  const accepted = ownField(answer, "accepted");
  if (typeof accepted !== "number") throw new ApiError(0, "offline");
  return accepted;
}
