// The results of the Passwords tab: one draggable button per login, memoised so a keystroke or a
// click repaints only the rows whose marking changed.
import { memo } from "preact/compat";
import type { JSX } from "preact";
import type { ItemRow } from "../types";

export interface RowHandlers {
  onClick(id: string, event: MouseEvent): void;
  onDragStart(id: string, event: DragEvent): void;
}

interface RowProps {
  row: ItemRow;
  on: boolean;
  showList: boolean;
  handlers: RowHandlers;
}

const Row = memo(function Row({ row, on, showList, handlers }: RowProps) {
  const click: JSX.MouseEventHandler<HTMLButtonElement> = (event) => handlers.onClick(row.id, event);
  const drag: JSX.DragEventHandler<HTMLButtonElement> = (event) => handlers.onDragStart(row.id, event);
  return (
    <li>
      <button type="button" class={on ? "on" : undefined} draggable onClick={click} onDragStart={drag}>
        <span class="grow">
          <strong>{row.title}</strong>
          <span class="small muted">{row.username || row.uri}</span>
        </span>
        {showList && row.folder && <span class="tag small muted">{row.folder}</span>}
      </button>
    </li>
  );
});

export interface ResultRowsProps {
  rows: readonly ItemRow[];
  isOn: (id: string) => boolean;
  showList: boolean;
  handlers: RowHandlers;
}

export function ResultRows({ rows, isOn, showList, handlers }: ResultRowsProps) {
  return (
    <ul class="items cards">
      {rows.map((row) => (
        <Row key={row.id} row={row} on={isOn(row.id)} showList={showList} handlers={handlers} />
      ))}
    </ul>
  );
}
