// The results of the Passwords tab: one draggable button per login. Only the rows near the window
// are drawn, and rows are memoised by their content, so a reload with the same rows, a keystroke or
// a click repaints only the rows whose text or marking changed.
import { memo } from "preact/compat";
import type { JSX } from "preact";
import { useLayoutEffect } from "preact/hooks";
import { useWindowedRows } from "../../browse";
import type { ItemRow } from "../types";

export interface RowHandlers {
  onClick(id: string, event: MouseEvent): void;
  onDragStart(id: string, event: DragEvent): void;
}

/** The height of one card with its gap; the style sheet fixes it (`.items.cards.windowed`). */
const ROW_PX = 64;

interface RowProps {
  row: ItemRow;
  on: boolean;
  showList: boolean;
  handlers: RowHandlers;
}

function sameRow(a: RowProps, b: RowProps): boolean {
  const [x, y] = [a.row, b.row];
  return (
    a.on === b.on &&
    a.showList === b.showList &&
    a.handlers === b.handlers &&
    x.id === y.id &&
    x.title === y.title &&
    x.username === y.username &&
    x.uri === y.uri &&
    x.folder === y.folder
  );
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
}, sameRow);

export interface ResultRowsProps {
  rows: readonly ItemRow[];
  isOn: (id: string) => boolean;
  showList: boolean;
  handlers: RowHandlers;
  /** A row to scroll into view once; `onRevealed` is called when that is done (or it is not among the rows). */
  reveal: string | null;
  onRevealed: () => void;
}

export function ResultRows({ rows, isOn, showList, handlers, reveal, onRevealed }: ResultRowsProps) {
  const shown = useWindowedRows<HTMLUListElement>(rows.length, ROW_PX);

  useLayoutEffect(() => {
    if (reveal === null) return;
    shown.reveal(rows.findIndex((row) => row.id === reveal));
    onRevealed();
  }, [reveal]);

  return (
    <ul ref={shown.ref} class="items cards windowed" style={shown.style}>
      {rows.slice(shown.from, shown.to).map((row) => (
        <Row key={row.id} row={row} on={isOn(row.id)} showList={showList} handlers={handlers} />
      ))}
    </ul>
  );
}
