// A card's actions: Copy, Favourite, Rename (with its form) and Move. The only part of a card
// that follows whether an action is running.
import { useState } from "preact/hooks";
import { useBusy, useDisabledWhileBusy } from "../busy-flag";
import { MoveSelect, type MoveChoice } from "../MoveSelect";
import type { CardRow } from "../shown-list";

/** What the tab does for a card; one stable object for the tab's life. */
export interface CardActions {
  copy(row: CardRow): void;
  favourite(row: CardRow): void;
  rename(row: CardRow, name: string): Promise<boolean>;
  move(row: CardRow, folderId: string): void;
}

function RenameForm({ row, onSave, onCancel }: {
  row: CardRow;
  onSave: (name: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(row.name);
  const busy = useBusy();
  return (
    <form
      class="auth-rename"
      aria-label={`Rename ${row.name}`}
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim() !== "") onSave(name);
      }}
    >
      <input
        aria-label="New name"
        value={name}
        maxLength={200}
        autoFocus
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit" disabled={busy || name.trim() === ""}>
        Save
      </button>
      <button type="button" class="secondary" onClick={onCancel}>
        Cancel
      </button>
    </form>
  );
}

function CardButtons({ row, actions, onRename }: { row: CardRow; actions: CardActions; onRename: () => void }) {
  const favouriteButton = useDisabledWhileBusy();
  const renameButton = useDisabledWhileBusy();
  const favouriteLabel = row.favourite ? `Remove ${row.name} from favourites` : `Make ${row.name} a favourite`;
  return (
    <span class="row">
      {row.valid && (
        <button type="button" class="secondary" onClick={() => actions.copy(row)}>
          Copy
        </button>
      )}
      <button
        type="button"
        class="secondary"
        aria-pressed={row.favourite}
        aria-label={favouriteLabel}
        ref={favouriteButton}
        onClick={() => actions.favourite(row)}
      >
        {row.favourite ? "★ Favourite" : "☆ Favourite"}
      </button>
      <button type="button" class="secondary" aria-label={`Rename ${row.name}`} ref={renameButton} onClick={onRename}>
        Rename
      </button>
    </span>
  );
}

export function CodeActions({ row, moveTo, actions }: { row: CardRow; moveTo: readonly MoveChoice[]; actions: CardActions }) {
  const [renaming, setRenaming] = useState(false);
  return (
    <div class="auth-actions">
      {renaming ? (
        <RenameForm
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
