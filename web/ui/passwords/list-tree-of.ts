// Arranges list rows as a tree: roots and children, each in input order.

export interface TreeRow {
  id: string;
  parentId: string | null;
}

export interface ListTreeShape<R extends TreeRow> {
  roots: R[];
  children: Map<string, R[]>;
}

/** Rows whose parent is empty or not among the rows are roots. */
export function listTreeOf<R extends TreeRow>(rows: readonly R[]): ListTreeShape<R> {
  const ids = new Set(rows.map((row) => row.id));
  const roots: R[] = [];
  const children = new Map<string, R[]>();
  for (const row of rows) {
    const parent = row.parentId;
    if (!parent || !ids.has(parent)) {
      roots.push(row);
      continue;
    }
    const siblings = children.get(parent);
    if (siblings) siblings.push(row);
    else children.set(parent, [row]);
  }
  return { roots, children };
}

/** The ancestors of a row (parent first), stopping at a loop or a missing parent. */
export function ancestorsOf<R extends TreeRow>(rows: readonly R[], id: string | null): string[] {
  const byId = new Map(rows.map((row) => [row.id, row]));
  const seen = new Set<string>(id ? [id] : []);
  const chain: string[] = [];
  let parent = id ? byId.get(id)?.parentId : null;
  while (parent && byId.has(parent) && !seen.has(parent)) {
    seen.add(parent);
    chain.push(parent);
    parent = byId.get(parent)?.parentId ?? null;
  }
  return chain;
}
