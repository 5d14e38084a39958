// Finding one item for use: missing and unreadable items are alike "not found"; reading it counts as
// use of its vault, so the vault stays open longer.
import { ApiError } from "../../service";
import type { VaultItem } from "../../vault";
import type { UnlockedContext } from "../unlocked-context";

export interface FoundItem {
  item: VaultItem;
  fillOnly: boolean;
}

export function lookUpItem(context: Pick<UnlockedContext, "client">, id: unknown): FoundItem {
  const item = typeof id === "string" && id !== "" ? context.client.item(id) : null;
  if (!item || item.error !== undefined) throw new ApiError(404, "not_found");
  const folder = context.client.folders.find((candidate) => candidate.id === item.folderId);
  return { item, fillOnly: folder?.access === "fill" };
}
