// A card's buttons: Copy (valid codes only), Favourite and Rename; the last two are disabled
// while an action runs, without the card being drawn again.
import { useDisabledWhileBusy } from "../busy-flag";
import type { CardActions } from "../card-actions";
import type { CardRow } from "../shown-list";

export function CardButtons({ row, actions, onRename }: { row: CardRow; actions: CardActions; onRename: () => void }) {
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
