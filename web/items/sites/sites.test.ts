import { describe, expect, it } from "vitest";
import { normaliseItem } from "../model/normalise";
import type { SiteMatch, SiteRule } from "../model/item-value";
import { matchLogins, rankLogins, readAddress, ruleMatches, siteOf } from "./index";

describe("siteOf", () => {
  it.each([
    ["www.example.com", "example.com"],
    ["example.com", "example.com"],
    ["a.b.example.co.uk", "example.co.uk"],
    ["Login.Example.COM", "example.com"],
    ["example.com.", "example.com"],
    ["example.com.evil.com", "evil.com"],
    // Private section: each customer of a shared hosting domain is a site of its own.
    ["alice.github.io", "alice.github.io"],
    ["bob.github.io", "bob.github.io"],
    ["www.alice.github.io", "alice.github.io"],
    ["github.io", "github.io"],
    ["shop.customer1.herokuapp.com", "customer1.herokuapp.com"],
    // Punycode names and suffixes, as the URL Standard hands them over.
    ["www.xn--mnchen-3ya.de", "xn--mnchen-3ya.de"],
    ["a.b.xn--55qx5d.cn", "b.xn--55qx5d.cn"],
    ["com", "com"],
    ["localhost", "localhost"],
    // Addresses never reach the suffix list.
    ["192.168.1.20", "192.168.1.20"],
    ["10.0.0.1", "10.0.0.1"],
    ["[2001:db8::1]", "2001:db8::1"],
    ["2001:db8::1", "2001:db8::1"],
    ["[::ffff:c000:280]", "::ffff:c000:280"],
  ])("%s -> %s", (host, site) => {
    expect(siteOf(host)).toBe(site);
  });
});

describe("reading addresses", () => {
  it.each([
    ["example.com/login", "https://example.com/login", true],
    ["  HTTP://Example.com:80/a ", "http://example.com/a", true],
    ["myapp://settings", "myapp://settings", false],
    ["münchen.de", "https://xn--mnchen-3ya.de/", true],
  ])("%j", (text, href, web) => {
    expect(readAddress(text)).toMatchObject({ href, web });
  });

  it.each(["", "   ", "https://", "http://exa mple.com", "https://[::1"])("%j is no address", (text) => {
    expect(readAddress(text)).toBeNull();
  });
});

/** One rule against one page: does it match, and at which tier label when ranked? */
const table: [SiteMatch | undefined, string, string, string | null][] = [
  // domain: same host, a subdomain either way, another host of the same site, another site.
  ["domain", "example.com", "https://example.com/login", "host"],
  ["domain", "example.com", "https://www.example.com/", "near"],
  ["domain", "www.example.com", "https://example.com/", "near"],
  ["domain", "www.example.com", "https://shop.example.com/", "domain"],
  ["domain", "example.com", "https://example.org/", null],
  [undefined, "example.com", "https://login.example.com/", "near"],
  // Look-alike hosts.
  ["domain", "example.com", "https://example.com.evil.com/", null],
  ["domain", "example.com", "https://evil-example.com/", null],
  ["domain", "example.com", "https://example.co/", null],
  ["host", "example.com", "https://example.com.evil.com/", null],
  ["startsWith", "https://example.com", "https://example.com.evil.com/", null],
  ["startsWith", "https://example.com/login", "https://example.com/login?next=1", "host"],
  ["startsWith", "https://example.com/login", "https://example.com/logout", null],
  // Trailing dots: the same site, but not the same host.
  ["domain", "example.com", "https://example.com./", "domain"],
  ["host", "example.com", "https://example.com./", null],
  // Private suffixes.
  ["domain", "alice.github.io", "https://bob.github.io/", null],
  ["domain", "alice.github.io", "https://docs.alice.github.io/", "near"],
  ["domain", "github.io", "https://alice.github.io/", null],
  // IP addresses with ports.
  ["domain", "192.168.1.20", "https://192.168.1.20:8443/admin", "host"],
  ["domain", "192.168.1.20:8443", "https://192.168.1.20/", "host"],
  ["domain", "192.168.1.20", "https://192.168.1.21/", null],
  ["domain", "1.20", "https://2.1.20/", null],
  ["host", "192.168.1.20:8443", "https://192.168.1.20:8443/x", "host"],
  ["host", "192.168.1.20:8443", "https://192.168.1.20:9443/x", null],
  ["host", "192.168.1.20", "https://192.168.1.20:8443/", null],
  ["domain", "[2001:db8::1]:8080", "https://[2001:db8::1]/", "host"],
  ["domain", "[2001:db8::1]", "https://[2001:db8::2]/", null],
  ["host", "https://example.com:443", "https://example.com/", "host"],
  // A name and port without a scheme reads as scheme "example.com:", so it is no web address.
  ["host", "example.com:8443", "https://example.com:8443/", null],
  // Punycode and Unicode spellings of one name.
  ["domain", "münchen.de", "https://www.xn--mnchen-3ya.de/", "near"],
  ["host", "xn--mnchen-3ya.de", "https://münchen.de/", "host"],
  // Schemes: a rule without one is https and refuses http; an http rule also matches https.
  ["domain", "example.com", "http://example.com/", null],
  ["domain", "http://example.com", "https://example.com/", "host"],
  ["exact", "https://example.com/a", "http://example.com/a", null],
  // exact and regex.
  ["exact", "https://example.com/a?b=1", "https://EXAMPLE.com/a?b=1", "host"],
  ["exact", "https://example.com/a", "https://example.com/a/", null],
  ["regex", "^https://(www\\.)?example\\.com/", "https://www.example.com/x", "host"],
  ["regex", "login", "https://example.com/login", "host"],
  ["regex", "EXAMPLE", "https://example.com/", null],
  ["regex", "([", "https://example.com/([", null],
  ["never", "example.com", "https://example.com/", null],
  // Pages that are not web addresses.
  ["domain", "myapp://settings", "myapp://settings", "domain"],
  ["host", "myapp://settings", "myapp://settings", "host"],
  ["exact", "myapp://settings", "myapp://settings", "host"],
  ["domain", "myapp://settings", "myapp://other", null],
  ["startsWith", "myapp://", "myapp://settings", null],
  ["regex", "myapp", "myapp://settings", null],
  ["domain", "example.com", "myapp://example.com", null],
  ["domain", "myapp://example.com", "https://example.com/", null],
  // Spellings that differ from the host they parse to.
  ["domain", "EXAMPLE.COM", "https://www.example.com/", "near"],
  ["domain", "exa%6Dple.com", "https://example.com/", "host"],
  ["host", "exa\tmple.com", "https://example.com/", "host"],
  ["startsWith", "https://exa%6Dple.com/log", "https://example.com/login", "host"],
  ["domain", "0x7f.1", "https://127.0.0.1/", "host"],
  ["host", "127.1", "https://127.0.0.1/", "host"],
  // No address at all.
  ["domain", "example.com", "", null],
  ["domain", "https://", "https://example.com/", null],
];

describe("rule matching", () => {
  it.each(table)("%s rule %j on %j", (match, uri, page, tier) => {
    const rule = { uri, match: match as SiteMatch };
    expect(ruleMatches(rule, page)).toBe(tier !== null);
    const item = { value: normaliseItem({ v: 2, type: "login", title: "x", uris: [{ uri, match }] }) };
    expect(rankLogins([item], page).map((r) => r.tier)).toEqual(tier === null ? [] : [tier]);
  });
});

describe("pattern rules from another member's shared item", () => {
  // Each would freeze a backtracking matcher for seconds (or more) on the page beside it; the
  // per-test time-out is far above what the linear engine needs.
  const page = `https://example.com/${"a".repeat(26)}!`;
  const longPage = `https://example.com/?q=${"a".repeat(8192)}`;
  it.each<[string, string, string, boolean]>([
    ["nested quantifiers against a near miss", "^https://example\\.com/(a+)+$", page, false],
    ["overlapping alternatives against a near miss", "(a|aa)*b", `https://example.com/${"a".repeat(36)}`, false],
    ["a pattern of 1,025 characters", `${"x".repeat(1020)}|exam`, page, false],
    ["a pattern of exactly 1,024 characters", `${"x".repeat(1019)}|exam`, page, true],
    ["a program over 2,048 instructions (counted repetitions)", ".{999}.{999}.{999}", `https://example.com/${"a".repeat(8000)}`, false],
    ["an address over 8,192 characters", "example", longPage, false],
    ["a look-ahead the engine refuses", "example(?=\\.com)", page, false],
    ["a back-reference the engine refuses", "(a)\\1", page, false],
    ["a named back-reference the engine refuses", "(?<n>a)\\k<n>", `https://example.com/aak<n>`, false],
    ["a repetition the engine refuses", "a{1001}", page, false],
    ["an inline flag that ECMAScript does not know", "(?i)EXAMPLE", page, false],
    ["ECMAScript escapes the engine spells otherwise", "\\u0065xample\\.com\\/", page, true],
    ["a named group without a back-reference", "(?<host>example)\\.com", page, true],
  ])("%s", (_why, uri, address, matches) => {
    expect(ruleMatches({ uri, match: "regex" }, address)).toBe(matches);
  }, 1000);
});

describe("rules not normalised", () => {
  it("reads a missing or unknown kind as a domain rule", () => {
    for (const match of [undefined, "Exact", "toString"]) {
      const rule = { uri: "myapp://x", match } as unknown as SiteRule;
      expect(ruleMatches(rule, "myapp://x")).toBe(true);
      expect(ruleMatches(rule, "myapp://y")).toBe(false);
      expect(ruleMatches({ ...rule, uri: "example.com" }, "https://www.example.com/")).toBe(true);
    }
  });
});

describe("ranking logins", () => {
  const login = (title: string, uris: { uri: string; match?: SiteMatch }[], favourite = false) => ({
    id: title,
    value: normaliseItem({ v: 2, type: "login", title, favourite, uris }),
  });

  it("orders by best tier, then favourites, then title", () => {
    const items = [
      login("zeta", [{ uri: "shop.example.com" }]),
      login("beta", [{ uri: "example.com" }]),
      login("Alpha", [{ uri: "example.com" }]),
      login("omega", [{ uri: "example.com" }], true),
      login("exact", [{ uri: "example.com" }, { uri: "https://www.example.com/login", match: "exact" }]),
      login("near", [{ uri: "www.example.com" }]),
      login("other", [{ uri: "example.org" }]),
    ];
    expect(rankLogins(items, "https://www.example.com/login").map((r) => [r.it.id, r.tier])).toEqual([
      ["exact", "host"],
      ["near", "host"],
      ["omega", "near"],
      ["Alpha", "near"],
      ["beta", "near"],
      ["zeta", "domain"],
    ]);
    expect(matchLogins(items, "https://www.example.com/login").map((i) => i.id)).toEqual(["exact", "near", "omega", "Alpha", "beta", "zeta"]);
  });

  it("keeps the given order of items equal in all keys", () => {
    const items = [login("same", [{ uri: "example.com" }]), login("same", [{ uri: "example.com" }])];
    items[1]!.id = "second";
    expect(rankLogins(items, "https://example.com/").map((r) => r.it.id)).toEqual(["same", "second"]);
  });

  it("counts a version-1 login's url as a domain rule", () => {
    const v1 = { id: "old", value: normaliseItem({ type: "login", title: "Old", fields: { url: " example.com " } }) };
    const note = { id: "note", value: normaliseItem({ type: "note", title: "Note", fields: { url: "example.com" } }) };
    expect(rankLogins([v1, note], "https://example.com/").map((r) => [r.it.id, r.tier])).toEqual([["old", "host"]]);
  });

  it("answers nothing for a page that is no address", () => {
    expect(rankLogins([login("a", [{ uri: "example.com" }])], "  ")).toEqual([]);
  });
});
