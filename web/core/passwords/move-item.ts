// Moving items to another list: a copy with a new id in the target, then the removal of the
// original once the copy has reached the service (offline: after the push that takes the copy).
import { ApiError } from "../../service";
import type { OpenFolder, VaultItem } from "../../vault";
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";
import { awaitCopy, moveState, removalsQueued, settleMoves, type MoveState } from "./pending-moves";

const hasFiles = (item: VaultItem): boolean =>
  item.value.attachments.length > 0 || (item.value.versions?.length ?? 0) > 0;

function sameKey(a: OpenFolder | undefined, b: OpenFolder | undefined): boolean {
  if (!a?.key || !b?.key || a.key.length !== b.key.length) return false;
  return a.key.every((byte, i) => byte === b.key![i]);
}

/**
 * Queues the copy and answers its id. Refused before anything is written: an item in a list that
 * may only be read, and an item with files for a list whose key differs (its file keys belong to
 * the old one).
 */
export async function queueMoveCopy(kernel: CoreKernel, context: UnlockedContext, item: VaultItem, targetId: string): Promise<string> {
  const { client } = context;
  const source = client.folders.find((folder) => folder.id === item.folderId);
  if (source?.access !== "write") throw new ApiError(403, "read_only");
  const target = client.folders.find((folder) => folder.id === targetId);
  if (hasFiles(item) && !sameKey(source, target)) throw new ApiError(409, "has_files");
  const copyId = await client.save({ folderId: targetId, value: item.value });
  awaitCopy(kernel, copyId, item.id, targetId);
  return copyId;
}

/** Pushes the queued copies and answers what became of each; refusal codes by copy id. */
export async function pushMoveCopies(
  kernel: CoreKernel,
  context: UnlockedContext,
  copyIds: readonly string[],
): Promise<{ states: Map<string, MoveState>; refusals: Map<string, string> }> {
  const refusals = new Map<string, string>();
  try {
    const pushed = await context.client.sync();
    for (const failure of pushed.failed) refusals.set(failure.itemId, failure.code);
  } catch {
    // The copies wait in the outbox; the originals are removed after the push that takes them.
  }
  settleMoves(kernel);
  await removalsQueued(kernel);
  return { states: new Map(copyIds.map((id) => [id, moveState(kernel, id)])), refusals };
}

/** Answers the copy's id, or the same id when the item is already in that list. */
export async function moveItem(kernel: CoreKernel, context: UnlockedContext, item: VaultItem, targetId: string): Promise<string> {
  if (targetId === item.folderId) return item.id;
  const copyId = await queueMoveCopy(kernel, context, item, targetId);
  const { states, refusals } = await pushMoveCopies(kernel, context, [copyId]);
  if (states.get(copyId) === "refused") throw new ApiError(409, refusals.get(copyId) ?? "not_saved");
  return copyId;
}
