// When more than one personal "Codes" vault exists (made on two devices before they synced), the
// items of the later ones move into the first, keeping their list paths. The emptied lists are
// deleted only once every move has reached the service, never offline.
import { isReadableList } from "../passwords/lists";
import type { OpenFolder, VaultClient, VaultItem } from "../../vault";
import type { CoreKernel } from "../kernel";
import { pushMoveCopies, queueMoveCopy } from "../passwords/move-item";
import { isMoving, removalsQueued } from "../passwords/pending-moves";
import type { UnlockedContext } from "../unlocked-context";
import { CODES_NAME } from "./codes-home";
import { pruneCodesLists } from "./prune-codes-lists";

const merging = new WeakSet<CoreKernel>();
const collator = new Intl.Collator();


function codesVaultsToMerge(client: VaultClient): string[] {
  return client.vaults
    .filter((vault) => vault.kind === "personal" && vault.name === CODES_NAME && vault.error === undefined && vault.key !== null)
    .map((vault) => vault.id)
    .sort((a, b) => collator.compare(a, b));
}

export async function mergeCodesVaults(kernel: CoreKernel, context: UnlockedContext): Promise<void> {
  if (merging.has(kernel)) return;
  const { client } = context;
  const [keeperId, ...otherIds] = codesVaultsToMerge(client);
  if (keeperId === undefined || otherIds.length === 0) return;
  merging.add(kernel);
  try {
    // Originals whose copies are already safe must be gone from the listing before it is read.
    await removalsQueued(kernel);
    const copies: string[] = [];
    for (const vaultId of otherIds) copies.push(...(await mergeVault(kernel, context, keeperId, vaultId)));
    const { states } = await pushMoveCopies(kernel, context, copies);
    if ([...states.values()].some((state) => state !== "done")) return;
    // The originals' removals go out before any list is deleted.
    await client.sync();
    if (!client.online) return;
    await pruneCodesLists(client, keeperId, otherIds);
  } finally {
    merging.delete(kernel);
  }
}

/** Queues the copies of one vault's items into the keeper; answers the copies' ids. */
async function mergeVault(kernel: CoreKernel, context: UnlockedContext, keeperId: string, vaultId: string): Promise<string[]> {
  const { client } = context;
  const lists = client.folders.filter((folder) => folder.vaultId === vaultId && isReadableList(folder));
  if (lists.some((list) => list.access !== "write")) return [];
  const listIds = new Set(lists.map((list) => list.id));
  // An item whose earlier move still waits for the service is not copied a second time.
  const items = client
    .items()
    .filter((item) => item.error === undefined && listIds.has(item.folderId) && !isMoving(kernel, item.id));
  if (items.length === 0) return [];

  let home = keeperHome(client, keeperId);
  if (!home) home = await client.createFolder({ vaultId: keeperId, name: CODES_NAME, kind: "list" });

  const byId = new Map(lists.map((list) => [list.id, list]));
  const marked = new Set<string>();
  for (const item of items) {
    let list = byId.get(item.folderId);
    while (list && !marked.has(list.id)) {
      marked.add(list.id);
      list = list.parentId === null ? undefined : byId.get(list.parentId);
    }
  }
  const mapped = new Map<string, string>();
  const mapList = async (list: OpenFolder): Promise<string> => {
    const known = mapped.get(list.id);
    if (known !== undefined) return known;
    const parent = list.parentId === null ? undefined : byId.get(list.parentId);
    let target: string;
    if (!parent && list.name === CODES_NAME) {
      target = home!;
    } else {
      const parentTarget = parent ? await mapList(parent) : null;
      const twin = client.folders.find(
        (folder) => folder.vaultId === keeperId && isReadableList(folder) && folder.parentId === parentTarget && folder.name === list.name,
      );
      target = twin
        ? twin.id
        : await client.createFolder({ vaultId: keeperId, parentId: parentTarget, name: list.name, kind: "list" });
    }
    mapped.set(list.id, target);
    return target;
  };
  for (const list of lists) if (marked.has(list.id)) await mapList(list);

  const copies: string[] = [];
  for (const item of items) {
    const target = mapped.get(item.folderId);
    if (target === undefined) continue;
    copies.push(await moveCopy(kernel, context, item, target));
  }
  return copies.filter((id) => id !== "");
}

async function moveCopy(kernel: CoreKernel, context: UnlockedContext, item: VaultItem, target: string): Promise<string> {
  try {
    return await queueMoveCopy(kernel, context, item, target);
  } catch (error) {
    // An item whose files cannot follow it stays where it is (and keeps its list).
    if ((error as { code?: unknown }).code === "has_files") return "";
    throw error;
  }
}

function keeperHome(client: VaultClient, keeperId: string): string | undefined {
  return client.folders.find(
    (folder) => folder.vaultId === keeperId && folder.parentId === null && folder.name === CODES_NAME && folder.error === undefined,
  )?.id;
}
