/** What matching needs of one parsed address (WHATWG URL Standard forms). */
export interface Address {
  href: string;
  host: string;
  hostname: string;
  protocol: string;
  web: boolean;
}

const schemePrefix = /^[a-z][a-z0-9+.-]*:/iu;

/**
 * Reads a page or rule address: trimmed; a text without a scheme is taken as https. Null for
 * an empty text or one that does not parse.
 */
export function readAddress(text: string): Address | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  let url: URL;
  try {
    url = new URL(schemePrefix.test(trimmed) ? trimmed : `https://${trimmed}`);
  } catch {
    return null;
  }
  const { href, host, hostname, protocol } = url;
  return { href, host, hostname, protocol, web: protocol === "http:" || protocol === "https:" };
}
