// vaultItem: one record laid out by its template, with its expiry and whether it may be edited.
import { isCurrent, isNewer, templateFor, type Attachment, type CustomField, type TemplateFieldKind } from "../../items";
import { ApiError } from "../../service";
import { expiryOf, type Expiry } from "../expiry";
import type { DocumentMessage, DocumentServices } from "../services";
import { openSession, textArgument } from "./session";

export interface RecordField {
  key: string;
  label: string;
  kind: TemplateFieldKind;
  value: string;
}

export interface RecordDetail {
  id: string;
  folderId: string;
  type: string;
  typeLabel: string;
  title: string;
  fields: RecordField[];
  custom: CustomField[];
  uris: string[];
  totp: boolean;
  attachments: Attachment[];
  expiry: Expiry | null;
  newer: boolean;
  canEdit: boolean;
}

export async function vaultItem(services: DocumentServices, message: DocumentMessage): Promise<RecordDetail> {
  const { client } = await openSession(services);
  const item = client.item(textArgument(message["id"]));
  if (!item || item.error !== undefined) throw new ApiError(404, "not_found");
  const value = item.value;
  const template = templateFor(value.type);
  const own = (key: string): string => (Object.hasOwn(value.fields, key) ? value.fields[key]! : "");
  const named = new Set(template.fields.map((f) => f.key));
  const fields: RecordField[] = [
    ...template.fields.map((f) => ({ key: f.key, label: f.label, kind: f.kind, value: own(f.key) })),
    ...Object.keys(value.fields)
      .filter((key) => !named.has(key))
      .map((key) => ({ key, label: key, kind: "text" as const, value: own(key) })),
  ];
  const newer = isNewer(value);
  const folder = client.folders.find((f) => f.id === item.folderId);
  return {
    id: item.id,
    folderId: item.folderId,
    type: value.type,
    typeLabel: template.label,
    title: value.title,
    fields,
    custom: isCurrent(value) ? value.custom.map((c) => ({ ...c })) : [],
    uris: "uris" in value ? value.uris.map((u) => u.uri) : [],
    totp: isCurrent(value) && value.totp !== undefined,
    attachments: value.attachments.map((a) => ({ ...a })),
    expiry: expiryOf(value),
    newer,
    canEdit: folder?.access === "write" && !newer,
  };
}
