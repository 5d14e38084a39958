// Moves whose copy has not reached the service yet. The original is removed only once the copy is
// on the service, so a copy that is refused, or that waits offline, never costs the item; a copy
// refused by the service leaves the original alone. Kept per core, so a lock in between does not
// forget them (at worst both stay, never neither).
import type { VaultItem } from "../../vault";
import type { CoreKernel } from "../kernel";

interface WaitingMove {
  originalId: string;
  folderId: string;
}

export type MoveState = "done" | "waiting" | "refused";

const waitingByKernel = new WeakMap<CoreKernel, Map<string, WaitingMove>>();
const removingByKernel = new WeakMap<CoreKernel, Set<Promise<void>>>();

function waitingOf(kernel: CoreKernel): Map<string, WaitingMove> {
  let waiting = waitingByKernel.get(kernel);
  if (!waiting) waitingByKernel.set(kernel, (waiting = new Map()));
  return waiting;
}

export function awaitCopy(kernel: CoreKernel, copyId: string, originalId: string, folderId: string): void {
  waitingOf(kernel).set(copyId, { originalId, folderId });
}

/** Whether the item is the original of a move whose copy has not reached the service yet. */
export function isMoving(kernel: CoreKernel, itemId: string): boolean {
  for (const move of waitingByKernel.get(kernel)?.values() ?? []) if (move.originalId === itemId) return true;
  return false;
}

/** Resolves once the removals of settled moves are queued, so the listing no longer shows them. */
export async function removalsQueued(kernel: CoreKernel): Promise<void> {
  await Promise.all([...(removingByKernel.get(kernel) ?? [])]);
}

/** What became of a move: "waiting" while its copy has not reached the service. */
export function moveState(kernel: CoreKernel, copyId: string): MoveState {
  if (waitingOf(kernel).has(copyId)) return "waiting";
  const copy = kernel.context?.client.items().find((item) => item.id === copyId);
  return copy ? "done" : "refused";
}

/** Settles every waiting move whose copy has now reached the service or was refused. */
export function settleMoves(kernel: CoreKernel): void {
  const waiting = waitingByKernel.get(kernel);
  const client = kernel.context?.client;
  if (!waiting || waiting.size === 0 || !client) return;
  const items = new Map<string, VaultItem>(client.items().map((item) => [item.id, item]));
  const visibleFolders = new Set(client.folders.map((folder) => folder.id));
  for (const [copyId, move] of [...waiting]) {
    const copy = items.get(copyId);
    if (copy?.pending) continue;
    if (!copy) {
      // Not shown while its vault is closed: wait. Shown nowhere in an open list: the service refused it.
      if (visibleFolders.has(move.folderId)) waiting.delete(copyId);
      continue;
    }
    waiting.delete(copyId);
    if (items.has(move.originalId)) {
      let removing = removingByKernel.get(kernel);
      if (!removing) removingByKernel.set(kernel, (removing = new Set()));
      const removal: Promise<void> = client
        .remove(move.originalId)
        .catch(() => undefined)
        .finally(() => removing.delete(removal));
      removing.add(removal);
    }
  }
}
