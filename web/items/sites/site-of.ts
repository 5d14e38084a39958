import { getDomain } from "tldts";

// The private section matters: two customers of one hosting provider's shared domain
// (say, two *.github.io pages) are different sites.
const lookup = { allowPrivateDomains: true, extractHostname: false, validateHostname: false } as const;

const numericLabel = /^(?:\d+|0x[0-9a-f]*)$/iu;

/**
 * The site of a host: an IP address stands for itself (without IPv6 brackets) and never reaches
 * the suffix list; a name gives its registrable domain, or itself when it has none (a public
 * suffix or a single label).
 */
export function siteOf(hostname: string): string {
  const bare = hostname.startsWith("[") && hostname.endsWith("]") ? hostname.slice(1, -1) : hostname;
  if (isIpAddress(hostname)) return bare;
  return getDomain(bare.toLowerCase(), lookup) ?? bare;
}

/**
 * IPv6 holds a colon, which no host name can. A name whose last label is a number is an IPv4
 * address to the URL Standard (it parses as one or not at all), so it is never a domain.
 */
export function isIpAddress(host: string): boolean {
  if (host.includes(":")) return true;
  const labels = host.endsWith(".") ? host.slice(0, -1).split(".") : host.split(".");
  return numericLabel.test(labels[labels.length - 1] ?? "");
}
