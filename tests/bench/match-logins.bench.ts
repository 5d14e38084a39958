// Matching one page address against a 10,000-login vault (figure to hold: under 16 ms).
// Run: npx vitest bench --run tests/bench/match-logins.bench.ts
import { bench, describe } from "vitest";
import { normaliseItem, type SiteMatch, rankLogins } from "../../web/items";

const loginCount = 10_000;

function vault(salt: string) {
  // A vault's mix: mostly domain rules, a few of each other kind, a tenth still in format 1.
  const kinds: SiteMatch[] = [
    ...Array<SiteMatch>(80).fill("domain"),
    ...Array<SiteMatch>(6).fill("host"),
    ...Array<SiteMatch>(5).fill("startsWith"),
    ...Array<SiteMatch>(5).fill("exact"),
    ...Array<SiteMatch>(2).fill("regex"),
    ...Array<SiteMatch>(2).fill("never"),
  ];
  return Array.from({ length: loginCount }, (_, i) => {
    const site = `site${i % 2500}${salt}`;
    const tld = ["com", "co.uk", "github.io", "de"][i % 4];
    const match = kinds[i % kinds.length]!;
    const uri =
      match === "regex"
        ? `^https://(www\\.)?${site}\\.${tld}/`
        : match === "startsWith" || match === "exact"
          ? `https://www.${site}.${tld}/login`
          : `${i % 3 === 0 ? "www." : ""}${site}.${tld}`;
    const value =
      i % 10 === 9
        ? normaliseItem({ type: "login", title: `Old ${i}`, fields: { url: uri } })
        : normaliseItem({ v: 2, type: "login", title: `Login ${i}`, favourite: i % 7 === 0, uris: [{ uri, match }, { uri: `https://accounts.${site}.${tld}`, match: "host" }] });
    return { id: String(i), value };
  });
}

const warm = vault("");
const page = "https://www.site42.com/login?next=%2Fhome";
rankLogins(warm, page);

// Fresh rule texts every round, so every address is parsed and looked up for the first time.
let round = 0;
const coldVaults = Array.from({ length: 40 }, (_, k) => vault(`x${k}`));

describe("rankLogins over 10,000 logins", () => {
  bench("one page, rules seen before", () => {
    rankLogins(warm, page);
  });
  bench("one page, every rule read for the first time", () => {
    const items = coldVaults[round++ % coldVaults.length]!;
    rankLogins(items, `https://www.site42x${round % 40}.com/login`);
  }, { iterations: 40, time: 0, warmupIterations: 0, warmupTime: 0 });
});
