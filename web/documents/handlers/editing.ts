// External editing: open the current file as a private copy in the default program or in the office
// program Plumewick, watch it, and put an edited copy back as a new version. docApps, docStat and
// docDropEdit reach only the shell and work while the app is locked.
import { ApiError } from "../../service";
import type { OpenCopies } from "../editing/open-copies";
import type { DocumentMessage, DocumentServices, OpenUsing } from "../services";
import { downloadFile } from "../transfer/file-transfer";
import { saveNewVersion } from "../versions/document-ops";
import { requireDocument } from "../access";
import { openSession, textArgument, writeThenSync } from "./session";

export interface OpenAnswer {
  app: string;
  changed: boolean;
  path: string | null;
  name: string;
}

const failureText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

function pathArgument(message: DocumentMessage): string {
  const path = message["path"];
  if (typeof path !== "string" || path === "") throw new ApiError(400, "bad_request");
  return path;
}

export async function docApps(services: DocumentServices): Promise<{ plumewick: boolean }> {
  return { plumewick: (await services.plumewick()) === true };
}

export async function docStat(services: DocumentServices, message: DocumentMessage): Promise<{ size: number; mtime: number }> {
  const [size, mtime] = await services.stat(pathArgument(message));
  return { size, mtime };
}

export async function docOpen(services: DocumentServices, copies: OpenCopies, message: DocumentMessage): Promise<OpenAnswer> {
  const { client, http } = await openSession(services);
  const { item, folder } = requireDocument(client, message["id"], false);
  const current = item.value.attachments[0];
  if (!current) throw new ApiError(404, "not_found");
  const bytes = await downloadFile(http, folder, current.fileId);
  const using: OpenUsing = message["using"] === "plumewick" ? "plumewick" : "default";
  let opened;
  try {
    opened = await services.open(current.name, bytes, using);
  } catch (error) {
    if (failureText(error) === "no_plumewick") throw new ApiError(409, "no_plumewick");
    throw error;
  } finally {
    bytes.fill(0);
  }
  if (opened.app === "plumewick" && !opened.changed) {
    await services.discard(opened.path).catch(() => undefined);
    return { app: opened.app, changed: false, path: null, name: current.name };
  }
  // The base the copy is compared with later: what the shell reports now, else what was written.
  const base = await services.stat(opened.path).catch(() => [current.size, services.now()] as const);
  copies.track({ id: item.id, path: opened.path, name: current.name, size: base[0], mtime: base[1], changed: opened.changed });
  return { app: opened.app, changed: opened.changed, path: opened.path, name: current.name };
}

export async function docKeepEdit(services: DocumentServices, copies: OpenCopies, message: DocumentMessage): Promise<{ replaced: string }> {
  const session = await openSession(services);
  const { item, folder } = requireDocument(session.client, message["id"], true);
  const current = item.value.attachments[0];
  if (!current) throw new ApiError(404, "not_found");
  const path = pathArgument(message);
  await writeThenSync(session, async () => {
    const bytes = await services.read(path);
    try {
      await saveNewVersion(session.http, folder, item, current.name, current.type, bytes);
    } finally {
      bytes.fill(0);
    }
    copies.forget(path);
    await services.discard(path).catch(() => undefined);
  });
  return { replaced: item.id };
}

export async function docDropEdit(services: DocumentServices, copies: OpenCopies, message: DocumentMessage): Promise<Record<string, never>> {
  const path = textArgument(message["path"]);
  copies.forget(path);
  if (path !== "") await services.discard(path).catch(() => undefined);
  return {};
}
