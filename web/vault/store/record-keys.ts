// The keys of the encrypted record cache. Every prefix ends with a colon, so "item:" never covers
// a key such as "items".
export const CACHE_KEY_RECORD = "meta:cacheKey";
export const CURSOR_RECORD = "meta:cursor";
export const PREFS_RECORD = "meta:prefs";

export const VAULT_PREFIX = "vault:";
export const FOLDER_PREFIX = "folder:";
export const SHARED_PREFIX = "shared:";
export const ITEM_PREFIX = "item:";
export const FILE_PREFIX = "file:";
export const OUTBOX_PREFIX = "outbox:";

/** The record kinds a sync pull owns; a reset forgets all of them. */
export const SYNCED_PREFIXES = [VAULT_PREFIX, FOLDER_PREFIX, SHARED_PREFIX, ITEM_PREFIX, FILE_PREFIX] as const;

export const vaultKey = (id: string): string => VAULT_PREFIX + id;
export const folderKey = (id: string): string => FOLDER_PREFIX + id;
export const sharedKey = (folderId: string): string => SHARED_PREFIX + folderId;
export const itemKey = (id: string): string => ITEM_PREFIX + id;
export const fileKey = (id: string): string => FILE_PREFIX + id;

const OUTBOX_DIGITS = 12;

/** `outbox:` and the sequence number zero-padded to 12 digits, so key order is queue order. */
export function outboxKey(sequence: number): string {
  if (!Number.isSafeInteger(sequence) || sequence < 1 || sequence >= 10 ** OUTBOX_DIGITS) {
    throw new RangeError(`outbox sequence ${sequence} is out of range`);
  }
  return OUTBOX_PREFIX + String(sequence).padStart(OUTBOX_DIGITS, "0");
}

/** The sequence number of an outbox key, or undefined for any other key. */
export function outboxSequence(key: string): number | undefined {
  const digits = key.startsWith(OUTBOX_PREFIX) ? key.slice(OUTBOX_PREFIX.length) : "";
  return /^\d{12}$/.test(digits) ? Number(digits) : undefined;
}
