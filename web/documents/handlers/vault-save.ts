// vaultSave: a record of the Vault tab, edited or new, handed to the vault client's outbox.
import {
  blankItem,
  isCurrent,
  isNewer,
  itemFormatVersion,
  normaliseItem,
  setItemPassword,
  type AnyItemValue,
  type CustomField,
} from "../../items";
import { ApiError } from "../../service";
import type { DocumentMessage, DocumentServices } from "../services";
import { openSession, textArgument } from "./session";

// Every value sent becomes text; an absent one an empty text. Own members only.
function fieldTexts(fields: unknown): Record<string, string> {
  if (typeof fields !== "object" || fields === null || Array.isArray(fields)) return {};
  return Object.fromEntries(Object.entries(fields).map(([key, value]) => [key, value === undefined || value === null ? "" : String(value)]));
}

function customFields(custom: unknown[]): CustomField[] {
  return custom
    .filter((c): c is Record<string, unknown> => typeof c === "object" && c !== null && typeof (c as { name?: unknown }).name === "string")
    .filter((c) => (c["name"] as string).trim() !== "")
    .map((c) => ({
      name: c["name"] as string,
      value: c["value"] === undefined || c["value"] === null ? "" : String(c["value"]),
      hidden: c["hidden"] === true,
    }));
}

export async function vaultSave(services: DocumentServices, message: DocumentMessage): Promise<string> {
  const title = textArgument(message["title"]).trim();
  if (title === "") throw new ApiError(400, "bad_request");
  const { client } = await openSession(services);
  const fields = fieldTexts(message["fields"]);
  const custom = message["custom"];
  const id = message["id"];
  if (id !== undefined && id !== null) {
    const item = client.item(textArgument(id));
    if (!item || item.error !== undefined) throw new ApiError(404, "not_found");
    const folder = client.folders.find((f) => f.id === item.folderId);
    if (folder?.access !== "write" || isNewer(item.value)) throw new ApiError(403, "read_only");
    let base: AnyItemValue = item.value;
    if (base.type === "login" && Object.hasOwn(fields, "password")) base = setItemPassword(base, fields["password"]!, services.now());
    const value: AnyItemValue = { ...base, title, fields: { ...base.fields, ...fields } };
    if (Array.isArray(custom) && isCurrent(value)) value.custom = customFields(custom);
    return client.save({ id: item.id, value });
  }
  const folderId = textArgument(message["folderId"]);
  const folder = client.folders.find((f) => f.id === folderId && f.error === undefined);
  if (!folder || folder.kind === "folder") throw new ApiError(404, "not_found");
  if (folder.access !== "write") throw new ApiError(403, "read_only");
  const kind = typeof message["kind"] === "string" && message["kind"] !== "" ? message["kind"] : "note";
  const blank = blankItem(kind);
  const value = normaliseItem({
    ...blank,
    v: itemFormatVersion,
    title,
    fields: { ...blank.fields, ...fields },
    custom: Array.isArray(custom) ? customFields(custom) : [],
  });
  return client.save({ folderId: folder.id, value });
}
