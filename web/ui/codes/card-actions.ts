// What the tab does for a card.
import type { CardRow } from "./shown-list";

/** What the tab does for a card; one stable object for the tab's life. */
export interface CardActions {
  copy(row: CardRow): void;
  favourite(row: CardRow): void;
  rename(row: CardRow, name: string): Promise<boolean>;
  move(row: CardRow, folderId: string): void;
}
