/** The format version this client writes. */
export const itemFormatVersion = 2;

export type SiteMatch = "domain" | "host" | "startsWith" | "exact" | "regex" | "never";

export const siteMatches: readonly SiteMatch[] = ["domain", "host", "startsWith", "exact", "regex", "never"];

export interface Attachment {
  fileId: string;
  name: string;
  type: string;
  size: number;
}

export interface AttachmentVersion extends Attachment {
  savedAt: string;
}

export interface SiteRule {
  uri: string;
  match: SiteMatch;
}

export interface CustomField {
  name: string;
  value: string;
  /** A hidden field is a secret: masked, and not offered in fill-only folders. */
  hidden: boolean;
}

export interface PasswordHistoryEntry {
  password: string;
  changedAt: string;
}

export interface StoredPasskey {
  credentialId: string;
  rpId: string;
  userHandle: string;
  userName: string;
  privateKey: string;
  signCount: number;
  createdAt: string;
}

/** Members every format version shares. */
export interface ItemCommon {
  type: string;
  title: string;
  fields: Record<string, string>;
  attachments: Attachment[];
  /** Earlier files of a document; present only when there are some. */
  versions?: AttachmentVersion[];
}

/** Format version 2, the one this client writes. */
export interface ItemValue extends ItemCommon {
  v: 2;
  favourite: boolean;
  uris: SiteRule[];
  custom: CustomField[];
  /** Newest first, at most 10. */
  history: PasswordHistoryEntry[];
  passkeys: StoredPasskey[];
  updatedAt: string;
  totp?: string;
}

/** A value written before format versions existed. A login keeps its site in `fields.url`. */
export type ItemValueV1 = ItemCommon & { v?: undefined };

/** A value written by a newer client: shown, never written back. */
export interface NewerItemValue extends ItemCommon {
  v: number;
  uris: SiteRule[];
  newer: true;
}

export type AnyItemValue = ItemValue | ItemValueV1 | NewerItemValue;

export function isCurrent(value: AnyItemValue): value is ItemValue {
  return value.v === 2;
}

export function isNewer(value: AnyItemValue): value is NewerItemValue {
  return "newer" in value && value.newer === true;
}

export const historyLimit = 10;

/** ISO 8601 in UTC with milliseconds, as items store times. */
export function isoTime(time: number | Date): string {
  return new Date(time).toISOString();
}
