// Item writes that go straight to the service (not through the outbox): documents and the items
// whose files change. The service's refusals ("version_conflict", "stale_key", "vault_closed")
// reach the caller unchanged; there is no retry and no conflict copy on this path.
import { encryptJson } from "../../crypto";
import { isNewer, isoTime, normaliseItem, type AnyItemValue } from "../../items";
import { ApiError, type HttpClient } from "../../service";
import type { FolderRef } from "../folder-ref";

export interface WrittenItem {
  id: string;
  version: number;
  value: AnyItemValue;
}

/** A stored document or record as the operations take it. */
export interface StoredItem {
  id: string;
  version: number;
  value: AnyItemValue;
}

export const itemPath = (id: string): string => `/api/items/${encodeURIComponent(id)}`;

export async function writeItem(
  http: HttpClient,
  folder: Pick<FolderRef, "id" | "key" | "keyVersion">,
  itemId: string | undefined,
  baseVersion: number,
  value: unknown,
  now: () => Date = () => new Date(),
): Promise<WrittenItem> {
  let normalised = normaliseItem(value);
  if (isNewer(normalised)) throw new ApiError(409, "newer_item");
  if (normalised.v !== undefined) normalised = { ...normalised, updatedAt: isoTime(now()) };
  const id = itemId ?? globalThis.crypto.randomUUID();
  const answer = await http.put(itemPath(id), {
    folderId: folder.id,
    ciphertext: await encryptJson(folder.key, id, normalised),
    version: baseVersion,
    keyVersion: folder.keyVersion,
  });
  const version = (answer as { version?: unknown } | null)?.version;
  // An answer without a usable version would leave the next write based on nothing.
  if (typeof version !== "number" || !Number.isSafeInteger(version) || version < 1) throw new ApiError(502, "bad_answer");
  return { id, version, value: normalised };
}

export async function deleteItem(http: HttpClient, itemId: string): Promise<void> {
  await http.del(itemPath(itemId));
}
