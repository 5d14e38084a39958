// Audit batches: the calling device's signature over the exact JSON text of the events, checked with
// its registered key before the text is read; every event must have the service's form.
import { b64u, isPlainObject, parseBody, text, uuid } from "../body";
import { encodeB64u } from "../b64u";
import { fail } from "../errors";
import { verifyFrame } from "../framing";
import { AUDIT_BATCH_LABEL } from "../labels";
import { ok, type RouteModule } from "../route";
import type { ServiceState } from "../state";

export interface StoredAuditEvent {
  deviceId: string;
  userId: string;
  action: string;
  itemId: string;
  field: string;
  at: string;
}

const ACTIONS = new Set(["item.copy", "item.fill", "item.send"]);
const FIELD = /^[A-Za-z0-9_.-]{0,64}$/;
const ISO_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const MAX_BATCH_TEXT = 60_000;

export function auditLog(state: ServiceState): StoredAuditEvent[] {
  return state.extension("audit", () => [] as StoredAuditEvent[]);
}

function badEvent(index: number, why: string): never {
  return fail(400, "bad_events", { index, why });
}

function readEvents(batch: string): Omit<StoredAuditEvent, "deviceId" | "userId">[] {
  let value: unknown;
  try {
    value = JSON.parse(batch);
  } catch {
    return fail(400, "bad_events", { why: "not JSON" });
  }
  if (!Array.isArray(value)) fail(400, "bad_events", { why: "not a list" });
  return value.map((event: unknown, index) => {
    if (!isPlainObject(event)) badEvent(index, "not an object");
    const keys = Object.keys(event).sort().join(",");
    if (keys !== "action,at,field,itemId") badEvent(index, "fields must be action, itemId, field, at");
    const { action, itemId, field, at } = event;
    if (typeof action !== "string" || !ACTIONS.has(action)) badEvent(index, "unknown action");
    if (typeof itemId !== "string" || itemId === "") badEvent(index, "no item id");
    if (typeof field !== "string" || !FIELD.test(field)) badEvent(index, "field name not allowed");
    if (typeof at !== "string" || !ISO_UTC.test(at) || Number.isNaN(Date.parse(at))) badEvent(index, "time not ISO UTC");
    return { action, itemId, field, at };
  });
}

export const auditRoutes: RouteModule = (state) => [
  {
    method: "POST",
    pattern: "/api/audit/events",
    auth: "bearer",
    body: "json",
    handle: async ({ json, caller }) => {
      const body = parseBody(json, { deviceId: uuid, events: text(MAX_BATCH_TEXT), signature: b64u(64) });
      const device = caller.device!;
      if (body.deviceId !== device.id) fail(403, "not_this_device");
      const signed = await verifyFrame(device.signPublicKey, encodeB64u(body.signature), AUDIT_BATCH_LABEL, [
        device.id,
        body.events,
      ]);
      if (!signed) fail(400, "bad_signature");
      const events = readEvents(body.events);
      auditLog(state).push(...events.map((e) => ({ deviceId: device.id, userId: device.userId, ...e })));
      return ok({ accepted: events.length });
    },
  },
];
