// Moving an item to another list: a copy with a new id in the target, then the removal of the
// original once the copy has reached the service (offline: after the push that takes the copy).
import { ApiError } from "../../service";
import type { OpenFolder, VaultItem } from "../../vault";
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";
import { awaitCopy, moveState, settleMoves } from "./pending-moves";

const hasFiles = (item: VaultItem): boolean =>
  item.value.attachments.length > 0 || (item.value.versions?.length ?? 0) > 0;

function sameKey(a: OpenFolder | undefined, b: OpenFolder | undefined): boolean {
  if (!a?.key || !b?.key || a.key.length !== b.key.length) return false;
  return a.key.every((byte, i) => byte === b.key![i]);
}

/**
 * Answers the copy's id. Refused before anything is written: an item in a list that may only be
 * read, and an item with files for a list whose key differs (its file keys belong to the old one).
 */
export async function moveItem(kernel: CoreKernel, context: UnlockedContext, item: VaultItem, targetId: string): Promise<string> {
  if (targetId === item.folderId) return item.id;
  const { client } = context;
  const source = client.folders.find((folder) => folder.id === item.folderId);
  if (source?.access !== "write") throw new ApiError(403, "read_only");
  const target = client.folders.find((folder) => folder.id === targetId);
  if (hasFiles(item) && !sameKey(source, target)) throw new ApiError(409, "has_files");

  const copyId = await client.save({ folderId: targetId, value: item.value });
  awaitCopy(kernel, copyId, item.id, targetId);
  let refusal: string | undefined;
  try {
    const pushed = await client.sync();
    refusal = pushed.failed.find((failure) => failure.itemId === copyId)?.code;
  } catch {
    // The copy waits in the outbox; the original is removed after the push that takes it.
  }
  settleMoves(kernel);
  if (moveState(kernel, copyId) === "refused") throw new ApiError(409, refusal ?? "not_saved");
  return copyId;
}
