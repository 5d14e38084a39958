import type { SiteRule } from "../model/item-value";
import { readAddress, type Address } from "./address";
import { compileSitePattern, patternFound, type SitePattern } from "./site-pattern";
import { isIpAddress, siteOf } from "./site-of";

/** Lower is better: exact 0; starts-with and pattern 1; same host 2; subdomain 2.5; same site 3. */
export type MatchTier = 0 | 1 | 2 | 2.5 | 3;

const kindTier = { exact: 0, startsWith: 1, regex: 1, host: 2, domain: 3 } as const;

/**
 * What matching learnt about one stored rule, kept beside the rule object: a page is matched
 * against every rule of the vault, and the same rules come back for the next page, so each is
 * parsed (and each pattern compiled) once. Keyed weakly, so nothing outlives the vault view that
 * holds the items (decrypted site addresses must not linger after a lock).
 */
interface RuleReading {
  address?: Address | null;
  site?: string;
  pattern?: SitePattern | null;
}

const readings = new WeakMap<SiteRule, RuleReading>();

function readingOf(rule: SiteRule): RuleReading {
  let reading = readings.get(rule);
  if (reading === undefined) {
    reading = {};
    readings.set(rule, reading);
  }
  return reading;
}

function ruleAddress(rule: SiteRule, reading: RuleReading): Address | null {
  if (reading.address === undefined) reading.address = readAddress(rule.uri);
  return reading.address;
}

function rulePattern(rule: SiteRule, reading: RuleReading): SitePattern | null {
  if (reading.pattern === undefined) reading.pattern = compileSitePattern(rule.uri);
  return reading.pattern;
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
  const site = address.web ? siteOf(address.hostname) : "";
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
  // A missing (or unknown) kind counts as a domain rule, as the normaliser would make it.
  const match = rule.match === "never" || Object.hasOwn(kindTier, rule.match) ? rule.match : "domain";
  if (match === "never" || page === null) return null;
  if (!page.web) {
    if (match === "startsWith" || match === "regex") return null;
    const own = ruleAddress(rule, readingOf(rule));
    return own !== null && !own.web && own.href === page.href ? kindTier[match] : null;
  }
  if (match === "regex") {
    const pattern = rulePattern(rule, readingOf(rule));
    return pattern !== null && patternFound(pattern, page.href) ? kindTier.regex : null;
  }
  // Exact, starts-with and host matches all need the page's very host name in the rule.
  if (cannotHold(rule.uri, match === "domain" ? page.siteNeedle : page.hostNeedle)) return null;
  const reading = readingOf(rule);
  const own = ruleAddress(rule, reading);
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
    default: {
      if (!own.web) return own.href === page.href ? kindTier.domain : null;
      reading.site ??= siteOf(own.hostname);
      return reading.site === page.site ? refine(own.hostname, page.hostname) : null;
    }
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
