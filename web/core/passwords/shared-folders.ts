// Whether a folder came by share or lies in a shared vault, answered from maps built once, so a
// listing of many items does not search the folder list for each.
import type { OpenFolder, OpenVault } from "../../vault";

export function sharedFolderTest(view: {
  readonly folders: readonly OpenFolder[];
  readonly vaults: readonly OpenVault[];
}): (folderId: string) => boolean {
  const sharedVaults = new Set(view.vaults.filter((vault) => vault.kind === "shared").map((vault) => vault.id));
  const shared = new Set(
    view.folders
      .filter((folder) => folder.via === "share" || (folder.vaultId !== null && sharedVaults.has(folder.vaultId)))
      .map((folder) => folder.id),
  );
  return (folderId) => shared.has(folderId);
}
