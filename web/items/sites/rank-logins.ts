import { itemUris } from "../model/migrate";
import type { AnyItemValue, SiteRule } from "../model/item-value";
import { readPage, ruleTier, type MatchTier } from "./rule-match";

export type TierLabel = "host" | "near" | "domain";

export interface RankedLogin<T> {
  it: T;
  tier: TierLabel;
}

const collator = new Intl.Collator();

// A format-1 login's rule is made from its `url` on every call; keep it with the value so that
// its reading is kept too.
const derivedRules = new WeakMap<AnyItemValue, SiteRule[]>();

function rulesOf(value: AnyItemValue): SiteRule[] {
  if (value.v !== undefined) return itemUris(value);
  let rules = derivedRules.get(value);
  if (rules === undefined) {
    rules = itemUris(value);
    derivedRules.set(value, rules);
  }
  return rules;
}

function label(tier: MatchTier): TierLabel {
  return tier <= 2 ? "host" : tier === 2.5 ? "near" : "domain";
}

/** The logins that belong to a page, best rule first, then favourites, then by title. */
export function rankLogins<T extends { value: AnyItemValue }>(items: Iterable<T>, pageAddress: string): RankedLogin<T>[] {
  const page = readPage(pageAddress);
  if (page === null) return [];
  const hits: { it: T; tier: MatchTier; favourite: boolean }[] = [];
  for (const it of items) {
    let best: MatchTier | null = null;
    for (const rule of rulesOf(it.value)) {
      const tier = ruleTier(rule, page);
      if (tier !== null && (best === null || tier < best)) best = tier;
      if (best === 0) break;
    }
    if (best !== null) hits.push({ it, tier: best, favourite: "favourite" in it.value && it.value.favourite === true });
  }
  // Array sort is stable, so items equal in all three keys keep their given order.
  hits.sort(
    (a, b) =>
      a.tier - b.tier || Number(b.favourite) - Number(a.favourite) || collator.compare(a.it.value.title, b.it.value.title),
  );
  return hits.map((hit) => ({ it: hit.it, tier: label(hit.tier) }));
}

export function matchLogins<T extends { value: AnyItemValue }>(items: Iterable<T>, pageAddress: string): T[] {
  return rankLogins(items, pageAddress).map((hit) => hit.it);
}
