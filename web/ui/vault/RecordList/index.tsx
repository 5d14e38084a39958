// The records of the middle column: title in bold, then the record's kind and its sub line.
import { memo } from "preact/compat";
import { itemTemplates } from "../../../items";
import type { TreeItem } from "../model/types";

interface RecordRowProps {
  item: TreeItem;
  on: boolean;
  onOpen(id: string): void;
}

/**
 * The muted line under a title: the kind's name (a kind this app does not know shows as stored),
 * then " · " and the sub line when there is one.
 */
export function recordLine(item: Pick<TreeItem, "type" | "sub">): string {
  const kind = itemTemplates.find((template) => template.type === item.type)?.label ?? item.type;
  return item.sub === "" ? kind : `${kind} · ${item.sub}`;
}

const RecordRow = memo(function RecordRow({ item, on, onOpen }: RecordRowProps) {
  return (
    <li>
      <button type="button" class={on ? "on" : undefined} onClick={() => onOpen(item.id)}>
        <span class="grow">
          <strong>{item.title}</strong>
          <span class="small muted">{recordLine(item)}</span>
        </span>
      </button>
    </li>
  );
});

export interface RecordListProps {
  items: readonly TreeItem[];
  openId: string | null;
  onOpen(id: string): void;
}

export function RecordList({ items, openId, onOpen }: RecordListProps) {
  return (
    <ul class="items cards">
      {items.map((item) => (
        <RecordRow key={item.id} item={item} on={item.id === openId} onOpen={onOpen} />
      ))}
    </ul>
  );
}
