// A file folder for the stand-in core: its documents, its keep, the copies open for editing and
// the files on disk the watch asks about, with answers for the document messages the documents
// view sends. Tests change the model in place (a copy "edited" by bumping its file state).
import type { Page } from "playwright-core";
import { scriptPasswords, standardLists } from "./passwords-account";
import type { Screens } from "./screens";
import { CoreFailure, type StandInCore } from "./standin-core";

export interface FolderDocument {
  id: string;
  name: string;
  size: number;
  type?: string;
  versions?: { fileId: string; size: number; savedAt: string }[];
}

export interface TrackedCopy {
  id: string;
  name: string;
  path: string;
  changed: boolean;
}

export interface DocumentsFolder {
  docs: FolderDocument[];
  keep: number;
  canEdit: boolean;
  plumewick: boolean;
  /** The copies the core tracks for this folder's documents. */
  edits: TrackedCopy[];
  /** Size and last-write time of each copy or download on disk. */
  files: Map<string, [number, number]>;
}

export const FOLDER_ID = "papers";
export const FOLDER_NAME = "Papers";

export function documentsFolder(change: Partial<DocumentsFolder> = {}): DocumentsFolder {
  return {
    docs: [
      { id: "doc-notes", name: "Notes.MD", size: 1536, versions: [{ fileId: "v-notes-1", size: 1023, savedAt: "2026-03-01T08:15:00.000Z" }] },
      { id: "doc-report", name: "report.pdf", size: 2_411_724 },
      { id: "doc-readme", name: "README", size: 512 },
    ],
    keep: 5,
    canEdit: true,
    plumewick: true,
    edits: [],
    files: new Map(),
    ...change,
  };
}

const docById = (folder: DocumentsFolder, id: unknown): FolderDocument => {
  const doc = folder.docs.find((d) => d.id === id);
  if (!doc) throw new CoreFailure(404, "not_found");
  return doc;
};

const writable = (folder: DocumentsFolder): void => {
  if (!folder.canEdit) throw new CoreFailure(403, "read_only");
};

/** Scripts the document messages over the folder; each answer reads the model as it is then. */
export function scriptDocuments(core: StandInCore, folder: DocumentsFolder): DocumentsFolder {
  let saved = 0;
  const row = (doc: FolderDocument) => ({ type: "", versions: [], ...doc, fileId: `file-${doc.id}` });
  core.answer("docList", (args: Record<string, unknown>) => {
    if (args.folderId !== FOLDER_ID) throw new CoreFailure(404, "not_found");
    const docs = folder.docs.map(row).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const edits = folder.edits.map((edit) => ({ ...edit }));
    return { docs, keep: folder.keep, canEdit: folder.canEdit, edits };
  });
  core.answer("docApps", () => ({ plumewick: folder.plumewick }));
  core.answer("docStat", (args: Record<string, unknown>) => {
    const state = folder.files.get(String(args.path));
    if (!state) throw new CoreFailure(500, "error");
    return { size: state[0], mtime: state[1] };
  });
  core.answer("docUpload", (args: Record<string, unknown>) => {
    writable(folder);
    const file = args.file as { name: string; size: number; type: string };
    folder.docs.push({ id: `doc-${folder.docs.length + 1}`, name: file.name, size: file.size, type: file.type });
    return { uploaded: file.name };
  });
  core.answer("docOpen", (args: Record<string, unknown>) => {
    const doc = docById(folder, args.id);
    const path = `/run/user/1000/corvanith-doc-${doc.id}/${doc.name}`;
    folder.files.set(path, [doc.size, 1_000]);
    folder.edits.push({ id: doc.id, name: doc.name, path, changed: false });
    return { app: "default", changed: false, path, name: doc.name };
  });
  core.answer("docKeepEdit", (args: Record<string, unknown>) => {
    writable(folder);
    const doc = docById(folder, args.id);
    folder.edits = folder.edits.filter((edit) => edit.path !== args.path);
    return { replaced: doc.id };
  });
  core.answer("docDropEdit", (args: Record<string, unknown>) => {
    folder.edits = folder.edits.filter((edit) => edit.path !== args.path);
    folder.files.delete(String(args.path));
    return {};
  });
  core.answer("docDownload", (args: Record<string, unknown>) => {
    const doc = docById(folder, args.id);
    const savedTo = `/home/ada/Downloads/${doc.name}`;
    saved += 1;
    folder.files.set(savedTo, [doc.size, 2_000 + saved]);
    return { name: doc.name, savedTo };
  });
  core.answer("docSetKeep", (args: Record<string, unknown>) => {
    writable(folder);
    const keep = Number(args.keep);
    let deleted = 0;
    for (const doc of folder.docs) {
      const versions = doc.versions ?? [];
      deleted += Math.max(0, versions.length - (keep - 1));
      doc.versions = versions.slice(0, keep - 1);
    }
    folder.keep = keep;
    return { keep, deleted };
  });
  core.answer("docRename", (args: Record<string, unknown>) => {
    writable(folder);
    const name = String(args.name).trim();
    if (name === "") throw new CoreFailure(400, "bad_request");
    docById(folder, args.id).name = name;
    return { renamed: name };
  });
  core.answer("docRemove", (args: Record<string, unknown>) => {
    writable(folder);
    const doc = docById(folder, args.id);
    folder.docs = folder.docs.filter((d) => d !== doc);
    return { removed: doc.id };
  });
  return folder;
}

/** Opens the main window on the folder's documents, shown by the Passwords tab. */
export async function openDocuments(
  open: (options: { theme?: "light" | "dark"; script: (core: StandInCore) => void }) => Promise<Screens>,
  folder: DocumentsFolder,
  options: { theme?: "light" | "dark"; script?: (core: StandInCore) => void } = {},
): Promise<Screens> {
  const s = await open({
    theme: options.theme,
    script: (core) => {
      scriptPasswords(core, {
        logins: [],
        folders: [...standardLists, { id: FOLDER_ID, name: FOLDER_NAME, parentId: "top", kind: "folder" }],
      });
      scriptDocuments(core, folder);
      options.script?.(core);
    },
  });
  await showFolder(s.main);
  return s;
}

/** Goes to the file folder from wherever the Passwords tab is. */
export async function showFolder(page: Page): Promise<void> {
  await page.getByRole("button", { name: new RegExp(`^${FOLDER_NAME}`) }).click();
  await page.getByRole("region", { name: "Documents" }).locator(".keep").waitFor();
}
