// The "Move to…" choice of a card. Memoised: it does not depend on whether an action is running.
import { memo } from "preact/compat";
import type { CardRow } from "../shown-list";

export interface MoveChoice {
  id: string;
  path: string;
}

interface MoveSelectProps {
  row: CardRow;
  moveTo: readonly MoveChoice[];
  onMove: (row: CardRow, folderId: string) => void;
}

function MoveSelectView({ row, moveTo, onMove }: MoveSelectProps) {
  return (
    <select
      aria-label={`Move ${row.name} to`}
      value=""
      onChange={(event) => {
        const target = event.currentTarget.value;
        event.currentTarget.value = "";
        if (target !== "") onMove(row, target);
      }}
    >
      <option value="">Move to…</option>
      {moveTo.map((choice) => (
        <option key={choice.id} value={choice.id}>
          {choice.path}
        </option>
      ))}
    </select>
  );
}

export const MoveSelect = memo(MoveSelectView);
