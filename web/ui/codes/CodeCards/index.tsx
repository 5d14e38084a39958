// The list of cards. Memoised on what it lists, so the tab drawing again (an action starting or
// ending) does not walk 500 cards; the buttons that follow `busy` hear it through BusyContext.
import { memo } from "preact/compat";
import type { CardActions } from "../card-actions";
import { CodeCard } from "../CodeCard";
import type { LiveCodes } from "../live-codes";
import type { MoveChoice } from "../MoveSelect";
import type { CardRow } from "../shown-list";

interface CodeCardsProps {
  rows: readonly CardRow[];
  live: LiveCodes;
  /** The move choices for a card in a folder; the same array each time for the same folder. */
  moveTo: (folderId: string) => readonly MoveChoice[];
  actions: CardActions;
}

function CodeCardsView({ rows, live, moveTo, actions }: CodeCardsProps) {
  return (
    <ul class="auth-list">
      {rows.map((row) => (
        <CodeCard key={row.id} row={row} live={live} moveTo={moveTo(row.folderId)} actions={actions} />
      ))}
    </ul>
  );
}

export const CodeCards = memo(CodeCardsView);
