// One code as a card: who it is for, the live code with its seconds, and its actions.
// Memoised: a clock tick re-renders only the cards whose seconds changed.
import { memo } from "preact/compat";
import { useState } from "preact/hooks";
import type { CodeRow } from "../../../core";
import { avatarLetter, groupCode, LOW_SECONDS } from "../code-time";
import { DRAG_TYPE } from "../listing";

export interface MoveChoice {
  id: string;
  path: string;
}

/** What the tab does for a card; one stable object for the tab's life. */
export interface CardActions {
  copy(row: CodeRow): void;
  favourite(row: CodeRow): void;
  rename(row: CodeRow, name: string): Promise<boolean>;
  move(row: CodeRow, folderId: string): void;
}

export interface CodeCardProps {
  row: CodeRow;
  seconds: number;
  busy: boolean;
  moveTo: readonly MoveChoice[];
  actions: CardActions;
}

function CodeLine({ row, seconds }: { row: CodeRow; seconds: number }) {
  if (!row.valid) return <p class="muted small">The stored secret is not valid.</p>;
  return (
    <div class={seconds <= LOW_SECONDS ? "auth-code low" : "auth-code"}>
      <span class="totp" aria-label="One-time code">
        {groupCode(row.code)}
      </span>
      <span class="auth-left" title={`${seconds} seconds left`}>
        {seconds}s
      </span>
    </div>
  );
}

function RenameForm({ row, busy, onSave, onCancel }: {
  row: CodeRow;
  busy: boolean;
  onSave: (name: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(row.name);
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

function CodeCardView({ row, seconds, busy, moveTo, actions }: CodeCardProps) {
  const [renaming, setRenaming] = useState(false);
  const favouriteLabel = row.favourite ? `Remove ${row.name} from favourites` : `Make ${row.name} a favourite`;
  return (
    <li
      class="auth-card"
      draggable
      onDragStart={(event) => event.dataTransfer?.setData(DRAG_TYPE, JSON.stringify([row.id]))}
    >
      <div class="auth-who">
        <span class="auth-avatar" aria-hidden="true">
          {avatarLetter(row.name)}
        </span>
        <span class="auth-names">
          <strong>{row.name}</strong>
          {row.account !== "" && <span class="muted small">{row.account}</span>}
        </span>
      </div>
      <CodeLine row={row} seconds={seconds} />
      <div class="auth-actions">
        {renaming ? (
          <RenameForm
            row={row}
            busy={busy}
            onCancel={() => setRenaming(false)}
            onSave={(name) => void actions.rename(row, name).then((done) => done && setRenaming(false))}
          />
        ) : (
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
              disabled={busy}
              onClick={() => actions.favourite(row)}
            >
              {row.favourite ? "★ Favourite" : "☆ Favourite"}
            </button>
            <button
              type="button"
              class="secondary"
              aria-label={`Rename ${row.name}`}
              disabled={busy}
              onClick={() => setRenaming(true)}
            >
              Rename
            </button>
          </span>
        )}
        {moveTo.length > 0 && (
          <select
            aria-label={`Move ${row.name} to`}
            value=""
            onChange={(event) => {
              const target = event.currentTarget.value;
              event.currentTarget.value = "";
              if (target !== "") actions.move(row, target);
            }}
          >
            <option value="">Move to…</option>
            {moveTo.map((choice) => (
              <option key={choice.id} value={choice.id}>
                {choice.path}
              </option>
            ))}
          </select>
        )}
      </div>
    </li>
  );
}

export const CodeCard = memo(CodeCardView);
