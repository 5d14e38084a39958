// The outbox as the listing sees it: which items wait to be written (with their new values) and
// which wait to be deleted.
import { normaliseItem, type AnyItemValue } from "../../items";
import { deepFreeze } from "../store/deep-freeze";
import { listOutbox } from "../sync/outbox";
import type { ClientState, Pending } from "./client-state";

/** Returns the function that reads the outbox again into `state.pending`. */
export function createOutboxSummary(state: ClientState): () => Promise<void> {
  // A waiting put's value, normalised once per stored entry (the cache hands out the same frozen
  // entry while it is unchanged), so its search text is kept too.
  const normalisedPuts = new WeakMap<object, AnyItemValue>();
  const pendingValue = (value: unknown): AnyItemValue => {
    if (typeof value !== "object" || value === null) return deepFreeze(normaliseItem(value));
    let known = normalisedPuts.get(value);
    if (!known) normalisedPuts.set(value, (known = deepFreeze(normaliseItem(value))));
    return known;
  };

  let started = 0;
  let applied = 0;
  return async () => {
    const generation = ++started;
    const next: Pending = { puts: new Map(), deletes: new Set() };
    for (const [, entry] of await listOutbox(state.cache)) {
      if (entry.op === "put") {
        next.puts.set(entry.itemId, { folderId: entry.folderId, value: pendingValue(entry.value) });
        next.deletes.delete(entry.itemId);
      } else {
        next.deletes.add(entry.itemId);
        next.puts.delete(entry.itemId);
      }
    }
    // Summaries may overlap; the one started last stands.
    if (generation > applied) {
      applied = generation;
      state.pending = next;
    }
  };
}
