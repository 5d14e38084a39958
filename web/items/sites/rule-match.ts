import type { SiteRule } from "../model/item-value";
import { readAddress, type Address } from "./address";
import { isIpAddress, siteOf } from "./site-of";

/** Lower is better: exact 0; starts-with and pattern 1; same host 2; subdomain 2.5; same site 3. */
export type MatchTier = 0 | 1 | 2 | 2.5 | 3;

const kindTier = { exact: 0, startsWith: 1, regex: 1, host: 2, domain: 3 } as const;

/**
 * Memoised readings: one page is matched against every stored rule, and the same rule texts come
 * back for every page, so each text is parsed (and each pattern compiled) once. The caches are
 * dropped whole when they grow large; that only costs a re-parse.
 */
const cacheLimit = 100_000;
const addresses = new Map<string, Address | null>();
const patterns = new Map<string, RegExp | null>();
const sites = new Map<string, string>();

function cached<V>(cache: Map<string, V>, key: string, make: (key: string) => V): V {
  const hit = cache.get(key);
  if (hit !== undefined || cache.has(key)) return hit as V;
  if (cache.size >= cacheLimit) cache.clear();
  const value = make(key);
  cache.set(key, value);
  return value;
}

export const readRuleAddress = (text: string): Address | null => cached(addresses, text, readAddress);

const cachedSiteOf = (hostname: string): string => cached(sites, hostname, siteOf);

function compile(source: string): RegExp | null {
  try {
    return new RegExp(source);
  } catch {
    return null;
  }
}

/** A page read once for matching against many rules. */
export interface Page extends Address {
  site: string;
  /** What a rule's text must contain to match, when that can be known without parsing it. */
  siteNeedle: string | null;
  hostNeedle: string | null;
}

export function readPage(pageAddress: string): Page | null {
  const address = readAddress(pageAddress);
  if (address === null) return null;
  const site = address.web ? cachedSiteOf(address.hostname) : "";
  // An IP address may be spelt many ways (127.1, 0x7f.0.0.1), so only names give a needle.
  const named = address.web && !isIpAddress(address.hostname);
  return { ...address, site, siteNeedle: named ? site : null, hostNeedle: named ? address.hostname : null };
}

/**
 * A printable ASCII text without "%" parses to a host that is, lower-cased, a piece of the text
 * itself: no escapes to decode, no Unicode to map, no tabs or line breaks for the parser to drop.
 * So a rule whose text lacks the needle cannot match, and need not be parsed.
 */
const verbatimHost = /^[\x20-\x24\x26-\x7e]*$/u;

function cannotHold(text: string, needle: string | null): boolean {
  return needle !== null && verbatimHost.test(text) && !text.toLowerCase().includes(needle);
}

/** The tier at which one rule matches a page already read, or null when it does not match. */
export function ruleTier(rule: SiteRule, page: Page | null): MatchTier | null {
  const match = rule.match ?? "domain";
  if (match === "never" || page === null) return null;
  if (!page.web) {
    if (match === "startsWith" || match === "regex") return null;
    const own = readRuleAddress(rule.uri);
    return own !== null && !own.web && own.href === page.href ? kindTier[match] : null;
  }
  if (match === "regex") {
    const pattern = cached(patterns, rule.uri, compile);
    return pattern !== null && pattern.test(page.href) ? kindTier.regex : null;
  }
  // Exact, starts-with and host matches all need the page's very host name in the rule.
  if (cannotHold(rule.uri, match === "domain" ? page.siteNeedle : page.hostNeedle)) return null;
  const own = readRuleAddress(rule.uri);
  if (own === null) return null;
  // A rule saved for https never fills a page served over plain http.
  if (own.protocol === "https:" && page.protocol === "http:") return null;
  switch (match) {
    case "exact":
      return own.href === page.href ? kindTier.exact : null;
    case "startsWith":
      return page.href.startsWith(own.href) ? kindTier.startsWith : null;
    case "host":
      return own.web && own.host === page.host ? kindTier.host : null;
    default:
      if (!own.web) return own.href === page.href ? kindTier.domain : null;
      return cachedSiteOf(own.hostname) === page.site ? refine(own.hostname, page.hostname) : null;
  }
}

function refine(a: string, b: string): MatchTier {
  if (a === b) return 2;
  if (a.endsWith(`.${b}`) || b.endsWith(`.${a}`)) return 2.5;
  return 3;
}

/** Whether one rule matches one page address. */
export function ruleMatches(rule: SiteRule, pageAddress: string): boolean {
  return ruleTier(rule, readPage(pageAddress)) !== null;
}
