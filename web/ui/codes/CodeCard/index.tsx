// One code as a card: who it is for, the live code with its seconds, and its actions.
// Memoised on its own row: the clock and new codes write into the code line (CodeLine), and the
// buttons follow whether an action runs by themselves (CardButtons), so neither draws the card again.
import { memo } from "preact/compat";
import type { CardActions } from "../card-actions";
import { CodeActions } from "../CodeActions";
import { CodeLine } from "../CodeLine";
import { avatarLetter } from "../code-time";
import { DRAG_TYPE } from "../listing";
import type { LiveCodes } from "../live-codes";
import type { MoveChoice } from "../MoveSelect";
import type { CardRow } from "../shown-list";

export interface CodeCardProps {
  row: CardRow;
  live: LiveCodes;
  moveTo: readonly MoveChoice[];
  actions: CardActions;
}

function CodeCardView({ row, live, moveTo, actions }: CodeCardProps) {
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
      {row.valid ? <CodeLine id={row.id} live={live} /> : <p class="muted small">The stored secret is not valid.</p>}
      <CodeActions row={row} moveTo={moveTo} actions={actions} />
    </li>
  );
}

export const CodeCard = memo(CodeCardView);
