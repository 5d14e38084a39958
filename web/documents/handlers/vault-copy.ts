// vaultCopy: one field of a record to the clipboard, cleared after the policy's time, and audited.
// Folder access does not matter: read-only records can be copied.
import { isCurrent, type AnyItemValue } from "../../items";
import { ApiError } from "../../service";
import type { DocumentMessage, DocumentServices } from "../services";
import { openSession, textArgument } from "./session";

const CUSTOM_FIELD = /^custom:([0-9]+)$/;

function offered(value: AnyItemValue, field: string): boolean {
  if (field === "totp") return isCurrent(value) && value.totp !== undefined;
  const custom = CUSTOM_FIELD.exec(field);
  if (custom) return isCurrent(value) && Number(custom[1]) < value.custom.length;
  return Object.hasOwn(value.fields, field);
}

export async function vaultCopy(services: DocumentServices, message: DocumentMessage): Promise<{ clearsIn: number }> {
  const session = await openSession(services);
  const itemId = textArgument(message["id"]);
  const item = session.client.item(itemId);
  if (!item || item.error !== undefined) throw new ApiError(404, "not_found");
  const field = textArgument(message["field"]);
  if (!offered(item.value, field)) throw new ApiError(403, "not_allowed");
  const seconds = session.policy.clipClearSeconds;
  await services.clipboard(services.valueOf(item.value, field, services.now()), seconds * 1000);
  await services.audit(session, "item.copy", item.id, field).catch(() => undefined);
  return { clearsIn: seconds };
}
