// The lists as a tree of choices; each list is drawn at most once (parent links may loop).
import type { ListEntry } from "../types";
import { listTreeOf } from "../list-tree-of";

export interface ListTreeProps {
  rows: readonly ListEntry[];
  chosen: string;
  open: ReadonlySet<string>;
  onPick(row: ListEntry, hasChildren: boolean): void;
}

const INDENT_PX = 14;

export function ListTree({ rows, chosen, open, onPick }: ListTreeProps) {
  const tree = listTreeOf(rows);
  const drawn = new Set<string>();
  return (
    <ul class="list-tree" role="tree" aria-label="Lists">
      {branch(tree.roots, 0)}
    </ul>
  );

  function branch(level: readonly ListEntry[], depth: number) {
    return level.map((row) => {
      if (drawn.has(row.id)) return null;
      drawn.add(row.id);
      return item(row, depth);
    });
  }

  function item(row: ListEntry, depth: number) {
    const children = tree.children.get(row.id) ?? [];
    const hasChildren = children.length > 0;
    const isOpen = hasChildren && open.has(row.id);
    const isChosen = row.id === chosen;
    return (
      <li key={row.id} role="treeitem" aria-expanded={hasChildren ? isOpen : undefined} aria-selected={isChosen}>
        <div class={isChosen ? "tree-row chosen" : "tree-row"} style={{ paddingLeft: `${depth * INDENT_PX}px` }}>
          <span class="tree-caret" aria-hidden="true">
            {hasChildren ? (isOpen ? "▾" : "▸") : ""}
          </span>
          <button type="button" class="tree-pick" onClick={() => onPick(row, hasChildren)}>
            {depth === 0 ? row.name : row.own || row.name}
          </button>
        </div>
        {isOpen && (
          <ul class="list-tree" role="group">
            {branch(children, depth + 1)}
          </ul>
        )}
      </li>
    );
  }
}
