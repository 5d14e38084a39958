// Folders and lists: made and deleted on the service (each followed by a sync pass that brings the
// change into the view), and the base list that items land in when the user names no folder.
import { encryptJson, newFolderKeys, newVaultKey } from "../../crypto";
import { ApiError, isApiError } from "../../service";
import type { OpenVault } from "../view/vault-view";
import type { ClientState } from "./client-state";
import type { VaultClient } from "./vault-client";

const MAX_FOLDER_NAME = 200;

export function createFolders(
  state: ClientState,
  sync: VaultClient["sync"],
): Pick<VaultClient, "createFolder" | "deleteFolder" | "ensureBaseList"> {
  const { http, locks } = state;

  const createFolder: VaultClient["createFolder"] = async ({ vaultId, name, parentId, kind = "list" }) => {
    const trimmed = typeof name === "string" ? name.trim() : "";
    const length = [...trimmed].length;
    if (length < 1 || length > MAX_FOLDER_NAME) throw new ApiError(400, "bad_request");
    let ownerId = vaultId;
    if (parentId !== undefined && parentId !== null) {
      const parent = state.view.folders.get(parentId);
      if (!parent || parent.error !== undefined || parent.vaultId === null) throw new ApiError(404, "not_found");
      ownerId = parent.vaultId;
    }
    const vault = ownerId === undefined ? undefined : state.view.vaults.get(ownerId);
    if (!vault || vault.error !== undefined || vault.key === null) throw new ApiError(404, "not_found");
    if (vault.kind !== "personal" && vault.role !== "owner") throw new ApiError(403, "read_only");
    locks.touch(vault.id);
    const id = state.newId();
    const keys = await newFolderKeys(vault.key, id, trimmed, kind === "folder" ? "folder" : "list");
    const body: Record<string, unknown> = {
      id,
      wrappedFolderKey: keys.wrappedFolderKey,
      encryptedName: keys.encryptedName,
      vaultKeyVersion: vault.keyVersion,
    };
    if (parentId !== undefined && parentId !== null) body.parentId = parentId;
    await http.post(`/api/vaults/${encodeURIComponent(vault.id)}/folders`, body);
    await sync();
    return id;
  };

  return {
    createFolder,

    async deleteFolder(id) {
      try {
        await http.del(`/api/folders/${encodeURIComponent(id)}`);
      } catch (error) {
        if (!(isApiError(error) && error.status === 404)) throw error;
      }
      await sync();
    },

    async ensureBaseList(name) {
      const named = (): OpenVault[] =>
        [...state.view.vaults.values()].filter((v) => v.kind === "personal" && v.error === undefined && v.name === name);
      let home = named().find((v) => v.key !== null);
      if (!home) {
        try {
          await sync();
        } catch {
          // Answered from what the cache holds.
        }
        home = named().find((v) => v.key !== null);
      }
      if (!home) {
        // The vault is there but closed: a second one of the same name would split the user's items.
        if (named().length > 0) throw new ApiError(423, "vault_closed");
        const id = state.newId();
        const { vaultKey, wrappedVaultKey } = await newVaultKey(state.vmk);
        await http.post("/api/vaults", {
          id,
          kind: "personal",
          encryptedName: await encryptJson(vaultKey, id, { name }),
          keyWrapped: wrappedVaultKey,
        });
        await sync();
        home = state.view.vaults.get(id);
        if (!home || home.key === null) throw new ApiError(409, "not_ready");
      }
      const homeId = home.id;
      const top = [...state.view.folders.values()].find(
        (f) => f.vaultId === homeId && f.parentId === null && f.error === undefined && f.name === name,
      );
      return top ? top.id : createFolder({ vaultId: homeId, name });
    },
  };
}
