// Decryptions kept for one unlock: the vault client rebuilds its view after every change, and
// without this each rebuild would decrypt every key, name and item again. An outcome is kept per
// owner (the key that opens it: the vault master key, the account key pair, a vault or folder key)
// and slot (the place the text belongs to, such as an item id), and reused while the text in that
// slot stays the same. Keys come out of the memo as the same objects each time, so the outcomes
// they own are found again, and a new key (a rotated folder key) starts with nothing.
import { CryptoError } from "../../crypto";

export interface DecryptMemo {
  /** The outcome of `work` for this owner, slot and text: computed once, then shared. */
  once<T>(owner: object, slot: string, text: string, work: () => Promise<T>): Promise<T>;
  /** `once` for work done at once: the kept value, or the kept failure thrown again, or the work's. */
  now<T>(owner: object, slot: string, text: string, work: () => T): T;
  /** The value already decrypted for this owner, slot and text, if any, answered at once. */
  known<T>(owner: object, slot: string, text: string): { value: T } | undefined;
}

interface Kept {
  text: string;
  outcome: Promise<unknown>;
  settled?: { value: unknown };
  failed?: { error: unknown };
}

export function createDecryptMemo(): DecryptMemo {
  const owners = new WeakMap<object, Map<string, Kept>>();
  return {
    once<T>(owner: object, slot: string, text: string, work: () => Promise<T>): Promise<T> {
      let slots = owners.get(owner);
      if (!slots) owners.set(owner, (slots = new Map()));
      const known = slots.get(slot);
      if (known && known.text === text) return known.outcome as Promise<T>;
      const outcome = work();
      const kept: Kept = { text, outcome };
      slots.set(slot, kept);
      // A text that does not decrypt stays that way; any other failure (the library not loading,
      // a bug) is not remembered, so the next build tries again.
      outcome.then(
        (value) => {
          kept.settled = { value };
        },
        (error: unknown) => {
          if (error instanceof CryptoError) kept.failed = { error };
          else if (slots.get(slot) === kept) slots.delete(slot);
        },
      );
      return outcome;
    },
    now<T>(owner: object, slot: string, text: string, work: () => T): T {
      let slots = owners.get(owner);
      if (!slots) owners.set(owner, (slots = new Map()));
      const known = slots.get(slot);
      if (known && known.text === text) {
        if (known.settled) return known.settled.value as T;
        if (known.failed) throw known.failed.error;
      }
      let value: T;
      try {
        value = work();
      } catch (error) {
        if (error instanceof CryptoError) {
          const outcome = Promise.reject(error);
          outcome.catch(() => undefined);
          slots.set(slot, { text, outcome, failed: { error } });
        }
        throw error;
      }
      slots.set(slot, { text, outcome: Promise.resolve(value), settled: { value } });
      return value;
    },
    known<T>(owner: object, slot: string, text: string): { value: T } | undefined {
      const kept = owners.get(owner)?.get(slot);
      return kept && kept.text === text ? (kept.settled as { value: T } | undefined) : undefined;
    },
  };
}

/** A memo that keeps nothing: every call does the work. */
export const NO_MEMO: DecryptMemo = {
  once: (_owner, _slot, _text, work) => work(),
  now: (_owner, _slot, _text, work) => work(),
  known: () => undefined,
};
