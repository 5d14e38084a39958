export interface PathFolder {
  id: string;
  parentId?: string | null;
  name: string;
}

/** "Top › Middle › Folder"; a loop in the parents stops the walk, an unknown id gives "". */
export function folderPath(folders: Iterable<PathFolder>, id: string): string {
  const byId = new Map<string, PathFolder>();
  for (const folder of folders) byId.set(folder.id, folder);
  const names: string[] = [];
  const seen = new Set<string>();
  let next: string | null | undefined = id;
  while (typeof next === "string" && !seen.has(next)) {
    const folder = byId.get(next);
    if (folder === undefined) break;
    seen.add(next);
    names.unshift(folder.name);
    next = folder.parentId;
  }
  return names.join(" \u203A ");
}
