// Writing the passwords: new lists, saving a login (new or edited), moving and removing items.
// Item writes are queued in the outbox; a move removes the original only once its copy is safe.
import { isCurrent, normaliseItem, setItemPassword, type SiteRule } from "../../items";
import { ApiError } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { defaultList, defaultLists, ensurePasswordsList, pickList, type ListEntry } from "../passwords/lists";
import { lookUpItem } from "../passwords/look-up-item";
import { moveItem } from "../passwords/move-item";
import { openTouched } from "../session/open-touched";
import type { UnlockedContext } from "../unlocked-context";

const textArg = (value: unknown): string => (typeof value === "string" ? value : "");
const idArg = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);


async function folderCreate(kernel: CoreKernel, message: CoreMessage): Promise<{ id: string; folders: ListEntry[] }> {
  const context = await openTouched(kernel);
  await ensurePasswordsList(context);
  const parentId = idArg(message.parentId);
  const vaultId = idArg(message.vaultId);
  const name = message.name;
  let id: string;
  if (parentId !== undefined) id = await context.client.createFolder({ parentId, name, kind: "list" });
  else if (vaultId !== undefined) id = await context.client.createFolder({ vaultId, name, kind: "list" });
  else {
    const home = defaultList(context.client);
    // Without a default list there is no vault to put it in; the vault client answers 404 for that.
    id = await context.client.createFolder({ vaultId: home?.vaultId ?? undefined, name, kind: "list" });
  }
  return { id, folders: defaultLists(context) };
}

/** The site rules after an edit: the first one takes the new address (keeping its match) or goes. */
function editedRules(rules: readonly SiteRule[], address: string): SiteRule[] {
  const [first, ...rest] = rules;
  if (address === "") return rest;
  return [{ uri: address, match: first?.match ?? "domain" }, ...rest];
}

async function itemSave(kernel: CoreKernel, message: CoreMessage): Promise<string> {
  const title = textArg(message.title).trim();
  // Decided before the session opens: an empty title is refused even while locked.
  if (title === "") throw new ApiError(400, "bad_request");
  const address = textArg(message.uri).trim();
  const username = textArg(message.username);
  const password = textArg(message.password);
  const notes = textArg(message.notes);
  const context = await openTouched(kernel);
  const id = idArg(message.id);
  const folderId = idArg(message.folderId);

  if (id === undefined) {
    const list = pickList(context, folderId);
    const value = normaliseItem({
      v: 2,
      type: "login",
      title,
      fields: { username, password, notes },
      uris: address === "" ? [] : [{ uri: address, match: "domain" }],
    });
    return context.client.save({ folderId: list.id, value });
  }

  const { item, fillOnly } = lookUpItem(context, id);
  if (fillOnly || item.value.type !== "login") throw new ApiError(403, "read_only");
  const current = setItemPassword(item.value, password, kernel.options.now());
  if (!isCurrent(current)) throw new ApiError(409, "newer_item");
  const value = {
    ...current,
    title,
    fields: { ...current.fields, username, notes },
    uris: editedRules(current.uris, address),
  };
  await context.client.save({ id, value });
  if (folderId === undefined || folderId === item.folderId) return id;
  return moveTo(kernel, context, id, folderId);
}

async function moveTo(kernel: CoreKernel, context: UnlockedContext, id: string, folderId: string | undefined): Promise<string> {
  const { item, fillOnly } = lookUpItem(context, id);
  if (fillOnly) throw new ApiError(403, "read_only");
  const list = pickList(context, folderId);
  return moveItem(kernel, context, item, list.id);
}

async function itemMove(kernel: CoreKernel, message: CoreMessage): Promise<string> {
  const context = await openTouched(kernel);
  return moveTo(kernel, context, textArg(message.id), idArg(message.folderId));
}

async function itemRemove(kernel: CoreKernel, message: CoreMessage): Promise<{ removed: string }> {
  const context = await openTouched(kernel);
  const { item, fillOnly } = lookUpItem(context, message.id);
  if (fillOnly) throw new ApiError(403, "read_only");
  await context.client.remove(item.id);
  return { removed: item.id };
}

export const passwordsWriteHandlers = { folderCreate, itemSave, itemMove, itemRemove } satisfies HandlerGroup;
