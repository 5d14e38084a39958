// The lists a new or moved item may go into, and how one of them is chosen. The default list is the
// top list "Passwords" of a vault named "Passwords"; it comes first, then lists of the user's own
// vaults, then shared ones.
import { folderPath } from "../../items";
import { ApiError } from "../../service";
import type { OpenFolder, VaultClient } from "../../vault";
import { codesHome } from "../codes/codes-home";
import type { UnlockedContext } from "../unlocked-context";
import { sharedFolderTest } from "./shared-folders";

export const PASSWORDS_NAME = "Passwords";
export const UNNAMED_FOLDER = "Unnamed folder";

export interface ListEntry {
  id: string;
  name: string;
  own: string;
  parentId: string | null;
  shared: boolean;
  vaultId: string | null;
  isDefault: boolean;
  isCodes: boolean;
}

export function defaultList(client: Pick<VaultClient, "vaults" | "folders">): OpenFolder | null {
  const passwordVaults = new Set(client.vaults.filter((vault) => vault.name === PASSWORDS_NAME).map((vault) => vault.id));
  return (
    client.folders.find(
      (folder) =>
        folder.parentId === null &&
        folder.name === PASSWORDS_NAME &&
        folder.vaultId !== null &&
        passwordVaults.has(folder.vaultId),
    ) ?? null
  );
}

/** A readable list (not a file folder). */
export function isReadableList(folder: OpenFolder): boolean {
  return folder.error === undefined && folder.kind !== "folder";
}

/** A folder items may be written into: writable, readable and a list rather than a file folder. */
export function isWritableList(folder: OpenFolder): boolean {
  return folder.access === "write" && isReadableList(folder);
}

export function defaultLists(context: Pick<UnlockedContext, "client">): ListEntry[] {
  const { client } = context;
  const folders = client.folders;
  const view = { folders, vaults: client.vaults };
  const defaultId = defaultList(view)?.id;
  const codesId = codesHome(view)?.id;
  const isShared = sharedFolderTest(view);
  const entries = folders.filter(isWritableList).map(
    (folder): ListEntry => ({
      id: folder.id,
      name: folder.name === "" ? UNNAMED_FOLDER : folderPath(folders, folder.id),
      own: folder.name === "" ? UNNAMED_FOLDER : folder.name,
      parentId: folder.parentId,
      shared: isShared(folder.id),
      vaultId: folder.vaultId,
      isDefault: folder.id === defaultId,
      isCodes: folder.id === codesId,
    }),
  );
  const rank = (entry: ListEntry): number => (entry.isDefault ? 0 : entry.shared ? 2 : 1);
  // A stable sort: within a rank the vault client's order stays.
  return entries.sort((a, b) => rank(a) - rank(b));
}

export function pickList(context: Pick<UnlockedContext, "client">, folderId?: string | null): ListEntry {
  const entries = defaultLists(context);
  if (entries.length === 0) throw new ApiError(409, "no_folder");
  if (folderId === undefined || folderId === null) return entries[0]!;
  const entry = entries.find((candidate) => candidate.id === folderId);
  if (!entry) throw new ApiError(404, "not_found");
  return entry;
}

/** Makes the personal vault "Passwords" with its list when there is no default list; never fails. */
export async function ensurePasswordsList(context: Pick<UnlockedContext, "client">): Promise<void> {
  if (defaultLists(context).some((entry) => entry.isDefault)) return;
  try {
    await context.client.ensureBaseList(PASSWORDS_NAME);
  } catch {
    // The handler goes on with the lists there are.
  }
}
