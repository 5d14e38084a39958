import { isJsonObject } from "../../json";
import {
  historyLimit,
  siteMatches,
  type AnyItemValue,
  type Attachment,
  type AttachmentVersion,
  type CustomField,
  type ItemCommon,
  type PasswordHistoryEntry,
  type SiteMatch,
  type SiteRule,
  type StoredPasskey,
} from "./item-value";

type Loose = Record<string, unknown>;

/**
 * Applied to every value read and every value before it is written: keeps only the members of
 * the value's format version, in their fixed order, each of the right kind. Idempotent apart
 * from dropping an empty `versions`.
 */
export function normaliseItem(input: unknown): AnyItemValue {
  const raw: Loose = isJsonObject(input) ? input : {};
  const common = commonMembers(raw);
  const v = raw["v"];
  if (typeof v === "number" && Number.isInteger(v) && v > 2) {
    return { v, ...common, uris: siteRules(raw["uris"]), newer: true };
  }
  if (v !== 2) return common;
  const totp = typeof raw["totp"] === "string" ? raw["totp"].trim() : "";
  return {
    v: 2,
    ...common,
    favourite: raw["favourite"] === true,
    uris: siteRules(raw["uris"]),
    custom: list(raw["custom"], customField),
    history: list(raw["history"], historyEntry).slice(0, historyLimit),
    passkeys: list(raw["passkeys"], passkey),
    updatedAt: text(raw["updatedAt"]),
    ...(totp !== "" ? { totp } : {}),
  };
}

function commonMembers(raw: Loose): ItemCommon {
  const type = raw["type"];
  const title = raw["title"];
  const common: ItemCommon = {
    type: typeof type === "string" && type !== "" ? type : "note",
    title: typeof title === "string" ? title.trim() : "",
    fields: textMap(raw["fields"]),
    attachments: list(raw["attachments"], attachment),
  };
  const versions = raw["versions"];
  if (Array.isArray(versions) && versions.length > 0) common.versions = list(versions, attachmentVersion);
  return common;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function list<T>(value: unknown, keep: (element: Loose) => T | undefined): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const element of value) {
    const kept = isJsonObject(element) ? keep(element) : undefined;
    if (kept !== undefined) out.push(kept);
  }
  return out;
}

// Object.fromEntries defines own members, so a key such as "__proto__" stays an ordinary field.
function textMap(value: unknown): Record<string, string> {
  if (!isJsonObject(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
}

function asText(value: unknown, fallback: string): string {
  return value === undefined || value === null ? fallback : String(value);
}

function asNumber(value: unknown): number {
  const number = Number(value);
  return Number.isNaN(number) ? 0 : number;
}

function attachment(raw: Loose): Attachment | undefined {
  const fileId = raw["fileId"];
  if (typeof fileId !== "string") return undefined;
  return {
    fileId,
    name: asText(raw["name"], "file"),
    type: asText(raw["type"], "application/octet-stream"),
    size: asNumber(raw["size"]),
  };
}

function attachmentVersion(raw: Loose): AttachmentVersion | undefined {
  const base = attachment(raw);
  return base && { ...base, savedAt: asText(raw["savedAt"], "") };
}

function siteRules(value: unknown): SiteRule[] {
  return list(value, (raw) => {
    const uri = typeof raw["uri"] === "string" ? raw["uri"].trim() : "";
    if (uri === "") return undefined;
    const match = siteMatches.find((m) => m === raw["match"]) ?? ("domain" satisfies SiteMatch);
    return { uri, match };
  });
}

function customField(raw: Loose): CustomField | undefined {
  const name = raw["name"];
  if (typeof name !== "string") return undefined;
  return { name, value: text(raw["value"]), hidden: raw["hidden"] === true };
}

function historyEntry(raw: Loose): PasswordHistoryEntry | undefined {
  const password = raw["password"];
  if (typeof password !== "string") return undefined;
  return { password, changedAt: text(raw["changedAt"]) };
}

function passkey(raw: Loose): StoredPasskey | undefined {
  const { credentialId, rpId, privateKey, signCount } = raw;
  if (typeof credentialId !== "string" || typeof rpId !== "string" || typeof privateKey !== "string") return undefined;
  const count = Number.isSafeInteger(signCount) && (signCount as number) >= 0 ? (signCount as number) : 0;
  return {
    credentialId,
    rpId,
    userHandle: text(raw["userHandle"]),
    userName: text(raw["userName"]),
    privateKey,
    signCount: count,
    createdAt: text(raw["createdAt"]),
  };
}
