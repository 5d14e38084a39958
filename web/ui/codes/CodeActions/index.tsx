// A card's actions: its buttons or, while it is renamed, the rename form; and the Move choice.
import { useState } from "preact/hooks";
import { CardButtons } from "../CardButtons";
import type { CardActions } from "../card-actions";
import { CodeRenameForm } from "../CodeRenameForm";
import { MoveSelect, type MoveChoice } from "../MoveSelect";
import type { CardRow } from "../shown-list";

export function CodeActions({ row, moveTo, actions }: { row: CardRow; moveTo: readonly MoveChoice[]; actions: CardActions }) {
  const [renaming, setRenaming] = useState(false);
  return (
    <div class="auth-actions">
      {renaming ? (
        <CodeRenameForm
          row={row}
          onCancel={() => setRenaming(false)}
          onSave={(name) => void actions.rename(row, name).then((done) => done && setRenaming(false))}
        />
      ) : (
        <CardButtons row={row} actions={actions} onRename={() => setRenaming(true)} />
      )}
      {moveTo.length > 0 && <MoveSelect row={row} moveTo={moveTo} onMove={actions.move} />}
    </div>
  );
}
