// The Codes tab: every login with a one-time-code key and its current code, reading and importing
// setup keys and links, renaming, favourites, and one item's current code.
import { authenticatorItem, authenticatorRows, normaliseItem, totpNow, type AnyItemValue } from "../../items";
import { ApiError } from "../../service";
import { codeListChoices, codeLists, type CodeChoice, type CodeList } from "../codes/code-lists";
import { codesHome } from "../codes/codes-home";
import { ensureCodesList } from "../codes/ensure-codes-list";
import { readImport } from "../codes/read-import";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { pickList } from "../passwords/lists";
import { lookUpItem, type FoundItem } from "../passwords/look-up-item";
import { ensureOpen } from "../session/ensure-open";
import { openTouched } from "../session/open-touched";
import type { UnlockedContext } from "../unlocked-context";

export interface CodeRow {
  id: string;
  folderId: string;
  name: string;
  account: string;
  favourite: boolean;
  code: string;
  remaining: number;
  period: number;
  valid: boolean;
}

export interface AuthListAnswer {
  rows: CodeRow[];
  folders: CodeList[];
  homeId: string | null;
  vaultId: string | null;
}

export interface AuthReadAnswer {
  fresh: { issuer: string; account: string }[];
  dupes: number;
  skipped: number;
  folders: CodeChoice[];
}

const NAME_LIMIT = 200;


const totpOf = (value: AnyItemValue): string | undefined => {
  const totp = (value as { totp?: unknown }).totp;
  return typeof totp === "string" ? totp : undefined;
};

function currentCode(totp: string | undefined, now: number): { code: string; remaining: number; period: number; valid: boolean } {
  if (totp === undefined) return { code: "", remaining: 0, period: 30, valid: false };
  try {
    return { ...totpNow(totp, now), valid: true };
  } catch {
    return { code: "", remaining: 0, period: 30, valid: false };
  }
}

async function authList(kernel: CoreKernel): Promise<AuthListAnswer> {
  const context = await openTouched(kernel);
  await ensureCodesList(kernel, context);
  const { client } = context;
  const fillOnly = new Set(client.folders.filter((folder) => folder.access === "fill").map((folder) => folder.id));
  const items = client.items().filter((item) => item.error === undefined && !fillOnly.has(item.folderId));
  const now = kernel.options.now();
  const rows = authenticatorRows(items).map((row): CodeRow => {
    const value = row.value as AnyItemValue & { favourite?: unknown };
    return {
      id: row.id,
      folderId: row.folderId,
      name: row.name,
      account: row.account,
      favourite: value.favourite === true,
      ...currentCode(totpOf(value), now),
    };
  });
  const home = codesHome(client);
  return { rows, folders: codeLists(context), homeId: home?.id ?? null, vaultId: home?.vaultId ?? null };
}

async function authRead(kernel: CoreKernel, message: CoreMessage): Promise<AuthReadAnswer> {
  const context = await openTouched(kernel);
  await ensureCodesList(kernel, context);
  const read = readImport(context.client, message.text);
  return {
    fresh: read.fresh.map(({ issuer, account }) => ({ issuer, account })),
    dupes: read.dupes,
    skipped: read.skipped,
    folders: codeListChoices(context),
  };
}

async function authAdd(kernel: CoreKernel, message: CoreMessage): Promise<{ added: number; dupes: number; skipped: number }> {
  const context = await openTouched(kernel);
  await ensureCodesList(kernel, context);
  const read = readImport(context.client, message.text);
  const given = typeof message.folderId === "string" && message.folderId !== "" ? message.folderId : undefined;
  const list = pickList(context, given ?? codeListChoices(context).find((choice) => choice.isDefault)?.id);
  const names = Array.isArray(message.names) ? message.names : [];
  for (const [i, account] of read.fresh.entries()) {
    const title = typeof names[i] === "string" ? names[i] : "";
    // One after the other: when a save fails, those before it stay.
    await context.client.save({ folderId: list.id, value: normaliseItem(authenticatorItem(account, title)) });
  }
  return { added: read.fresh.length, dupes: read.dupes, skipped: read.skipped };
}

/** The item behind a Codes row: a login with a key that the user may change. */
function codeLogin(context: UnlockedContext, id: unknown): FoundItem {
  const found = lookUpItem(context, id);
  if (found.fillOnly || found.item.value.type !== "login" || totpOf(found.item.value) === undefined) {
    throw new ApiError(403, "read_only");
  }
  return found;
}

async function authRename(kernel: CoreKernel, message: CoreMessage): Promise<{ ok: true }> {
  const name = [...(typeof message.name === "string" ? message.name.trim() : "")].slice(0, NAME_LIMIT).join("");
  // Decided before the session opens: an empty name is refused even while locked.
  if (name === "") throw new ApiError(400, "bad_request");
  const context = await openTouched(kernel);
  const { item } = codeLogin(context, message.id);
  await context.client.save({ id: item.id, value: { ...item.value, title: name } });
  return { ok: true };
}

async function authFavourite(kernel: CoreKernel, message: CoreMessage): Promise<{ ok: true }> {
  const context = await openTouched(kernel);
  const { item } = codeLogin(context, message.id);
  await context.client.save({ id: item.id, value: { ...item.value, favourite: message.favourite === true } });
  return { ok: true };
}

async function code(kernel: CoreKernel, message: CoreMessage): Promise<{ code: string; remaining: number; period: number }> {
  const context = await ensureOpen(kernel);
  const { item } = lookUpItem(context, message.id);
  const totp = totpOf(item.value);
  if (totp === undefined) throw new ApiError(404, "not_found");
  const { code: current, remaining, period } = totpNow(totp, kernel.options.now());
  return { code: current, remaining, period };
}

export const codesHandlers = { authList, authRead, authAdd, authRename, authFavourite, code } satisfies HandlerGroup;
