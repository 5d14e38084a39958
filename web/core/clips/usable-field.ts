// The item and field a copy, typing or sending uses: only a field the item offers may leave the vault
// (a fill-only item offers neither its password nor its hidden custom fields).
import { copyableFields } from "../../items";
import { ApiError } from "../../service";
import type { VaultItem } from "../../vault";
import { lookUpItem } from "../passwords/look-up-item";
import type { UnlockedContext } from "../unlocked-context";

export function usableField(context: UnlockedContext, id: unknown, field: unknown): { item: VaultItem; field: string } {
  const { item, fillOnly } = lookUpItem(context, id);
  const name = typeof field === "string" ? field : "";
  if (!copyableFields(item.value, { fillOnly }).some((offered) => offered.field === name)) throw new ApiError(403, "not_allowed");
  return { item, field: name };
}
