// The code list as the tab draws it: cards without their live code (that moves with the clock, see
// live-codes.ts) and the folders. A new answer keeps every object that did not change, so a read
// at a period's end, which brings new codes and nothing else, leaves the tab and its cards alone.
import type { AuthListAnswer, CodeList, CodeRow } from "../../core";

/** A row as its card shows it; the code and its seconds are live. */
export type CardRow = Omit<CodeRow, "code" | "remaining">;

export interface ShownList {
  cards: readonly CardRow[];
  folders: readonly CodeList[];
  homeId: string | null;
  vaultId: string | null;
}

/** Same own fields with the same values (one level deep); allocates nothing, it runs per row. */
function sameFields<T extends object>(a: T, b: T): boolean {
  let fields = 0;
  for (const key in a) {
    if (!Object.hasOwn(b, key) || a[key] !== b[key]) return false;
    fields++;
  }
  for (const key in b) if (Object.hasOwn(b, key)) fields--;
  return fields === 0;
}

function cardOf({ code: _code, remaining: _remaining, ...card }: CodeRow): CardRow {
  return card;
}

/** `next` with each entry equal to the one `keep` has under its id replaced by that one. */
function keepEqual<T extends { id: string }>(keep: readonly T[], next: readonly T[]): readonly T[] {
  const before = new Map(keep.map((item) => [item.id, item]));
  const merged = next.map((item) => {
    const old = before.get(item.id);
    return old && sameFields(old, item) ? old : item;
  });
  return merged.length === keep.length && merged.every((item, i) => item === keep[i]) ? keep : merged;
}

/** The list to show for an answer, reusing what `shown` already holds wherever nothing changed. */
export function keepUnchanged(shown: ShownList | undefined, answer: AuthListAnswer): ShownList {
  const cards = answer.rows.map(cardOf);
  if (!shown) return { cards, folders: answer.folders, homeId: answer.homeId, vaultId: answer.vaultId };
  const next: ShownList = {
    cards: keepEqual(shown.cards, cards),
    folders: keepEqual(shown.folders, answer.folders),
    homeId: answer.homeId,
    vaultId: answer.vaultId,
  };
  return sameFields(shown, next) ? shown : next;
}
