// Saving and deleting items: checked against what the user sees now, then queued in the outbox for
// the next sync pass to send.
import { isNewer, normaliseItem } from "../../items";
import { ApiError } from "../../service";
import type { OutboxChange } from "../sync/outbox";
import type { ClientState } from "./client-state";
import type { Listing } from "./listing";
import type { SyncLoop } from "./sync-loop";
import type { VaultClient } from "./vault-client";

export function createItemWrites(
  state: ClientState,
  listing: Listing,
  { queue, catchUp }: Pick<SyncLoop, "queue" | "catchUp">,
): Pick<VaultClient, "save" | "remove"> {
  return {
    async save({ id, folderId, value }) {
      const itemId = typeof id === "string" && id !== "" ? id : state.newId();
      // The change is based on the version the service has: one a push just wrote counts.
      await catchUp([itemId]);
      const current = listing.find(itemId);
      const targetId = folderId ?? current?.folderId;
      listing.touchFolder(targetId);
      const folder = targetId === undefined ? undefined : listing.visibleFolder(targetId);
      // A folder whose key cannot be read could never take the change: refused now, not dropped later.
      if (!folder || folder.key === null) throw new ApiError(404, "not_found");
      if (folder.access === "read") throw new ApiError(403, "read_only");
      if (current && isNewer(current.value)) throw new ApiError(409, "newer_item");
      const base = state.view.items.get(itemId);
      let next = normaliseItem(value);
      if (isNewer(next)) throw new ApiError(409, "newer_item");
      if (next.v === 2) next = { ...next, updatedAt: state.now().toISOString() };
      const change: OutboxChange = {
        op: "put",
        itemId,
        folderId: folder.id,
        value: next,
        baseVersion: base?.version ?? 0,
      };
      if (base && base.error === undefined) change.baseValue = base.value;
      await queue(change);
      return itemId;
    },

    async remove(id) {
      const current = listing.find(id);
      if (current) {
        listing.touchFolder(current.folderId);
        if (state.view.folders.get(current.folderId)?.access === "read") throw new ApiError(403, "read_only");
      }
      await queue({ op: "delete", itemId: id });
    },
  };
}
