import { createHmac } from "node:crypto";
import { describe, expect, it } from "vitest";
import {
  authenticatorItem,
  authenticatorRows,
  base32Decode,
  base32Encode,
  buildOtpauthUri,
  hotp,
  normalisedSecret,
  parseCodeImport,
  parseGoogleExport,
  parseOtpauth,
  splitDuplicates,
  totpNow,
  TotpError,
  type ParsedKey,
} from "./index";
import { withoutTrailingPadding } from "./trailing-padding";
import { exportLinks, rfc4226, rfc6238, rfc6238Keys } from "./vectors.test-data";

const rfcKey = (algorithm: keyof typeof rfc6238Keys): ParsedKey => ({
  secret: rfc6238Keys[algorithm],
  algorithm,
  digits: 8,
  period: 30,
  issuer: "",
  account: "",
});

function referenceCode(secret: Uint8Array, counter: bigint, digits: number): string {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(counter);
  const mac = createHmac("sha1", secret).update(message).digest();
  const offset = mac[mac.length - 1]! & 0xf;
  return String((mac.readUInt32BE(offset) & 0x7fffffff) % 10 ** digits).padStart(digits, "0");
}

function totpFailure(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(TotpError);
    expect((error as Error).name).toBe("TotpError");
    return (error as Error).message;
  }
  throw new Error("expected a TotpError");
}

describe("every reading failure", () => {
  // One row per message, each through the entry point a user's text reaches first.
  it.each([
    ["The secret is not base32", "JBSWY3D1"],
    ["Not an otpauth URI", "otpauth://[bad"],
    ["Only time-based (totp) codes are supported", "otpauth://hotp/x?secret=AA&counter=1"],
    ["Unknown algorithm SHA3", "otpauth://totp/x?secret=AA&algorithm=sha3"],
    ["Digits must be 6, 7 or 8", "otpauth://totp/x?secret=AA&digits=10"],
    ["Bad period", "otpauth://totp/x?secret=AA&period=-30"],
    ["Not a Google Authenticator export link", "otpauth-migration:offline?data=CgA"],
    ["The export link has no data", "otpauth-migration://offline?data="],
    ["The export link is damaged", exportLinks.truncated],
    ["Nothing to add", "\n \r\n\t\n"],
  ])("%s", (message, text) => {
    expect(totpFailure(() => parseCodeImport(text))).toBe(message);
  });
});

describe("one-time codes", () => {
  it.each(rfc6238)("reproduces RFC 6238 at T = $seconds", (row) => {
    for (const algorithm of ["SHA1", "SHA256", "SHA512"] as const) {
      expect(totpNow(rfcKey(algorithm), row.seconds * 1000).code).toBe(row[algorithm]);
    }
  });

  it("reproduces RFC 4226", () => {
    const secret = rfc6238Keys.SHA1;
    expect(rfc4226.map((_, counter) => hotp(secret, BigInt(counter), "SHA1", 6))).toEqual(rfc4226);
  });

  it("keeps counters beyond 2^32 exact", () => {
    const secret = rfc6238Keys.SHA1;
    const key: ParsedKey = { secret, algorithm: "SHA1", digits: 8, period: 1, issuer: "", account: "" };
    for (const counter of [2n ** 32n, 2n ** 32n + 5n, 8_640_000_000_000n]) {
      expect(totpNow(key, Number(counter) * 1000).code).toBe(referenceCode(secret, counter, 8));
    }
  });

  it("counts the seconds remaining, a full period at a boundary", () => {
    const key = rfcKey("SHA1");
    expect(totpNow(key, 60_000)).toMatchObject({ remaining: 30, period: 30 });
    expect(totpNow(key, 59_999).remaining).toBe(1);
    expect(totpNow(key, 45_500).remaining).toBe(15);
    expect(totpNow(key, -1_000).remaining).toBe(1);
  });

  it("reads a link for the code", () => {
    const uri = `otpauth://totp/X:y?secret=${base32Encode(rfc6238Keys.SHA1)}&digits=8`;
    expect(totpNow(uri, 59_000).code).toBe("94287082");
  });
});

describe("base32", () => {
  it.each([
    ["", ""],
    ["f", "MY"],
    ["fo", "MZXQ"],
    ["foo", "MZXW6"],
    ["foobar", "MZXW6YTBOI"],
  ])("round-trips RFC 4648 %j", (plain, encoded) => {
    expect(base32Encode(new TextEncoder().encode(plain))).toBe(encoded);
    if (encoded !== "") expect(new TextDecoder().decode(base32Decode(encoded))).toBe(plain);
  });

  it("forgives case, blanks, hyphens and trailing padding", () => {
    const expected = base32Decode("JBSWY3DPEHPK3PXP");
    expect(base32Decode(" jbsw y3dp-ehpk\t3pxp ")).toEqual(expected);
    expect(base32Decode("MZXW6===")).toEqual(new TextEncoder().encode("foo"));
  });

  it("accepts one character as an empty secret", () => {
    expect(base32Decode("A")).toEqual(new Uint8Array(0));
  });

  it.each(["", "  - ", "MZ=XW", "MZXW1", "MZXW8", "ÄBC"])("refuses %j", (text) => {
    expect(totpFailure(() => base32Decode(text))).toBe("The secret is not base32");
  });
});

describe("padding and length from a hostile shared item", () => {
  // A code key is read for every row of the code list, and shared items are written by others:
  // a run of "=" followed by anything made the old pattern retry from every "=". The per-test
  // time-out is far above what the loop needs and far below what the pattern took.
  const key = "JBSWY3DPEHPK3PXP";
  it.each<[string, string, Uint8Array | "refused"]>([
    ["100,000 \"=\" before a letter", `${"=".repeat(100_000)}A`, "refused"],
    ["a key of 1,025 characters", key + "=".repeat(1024 - key.length + 1), "refused"],
    ["a key of 1,025 blanks and letters", `${" ".repeat(1009)}${key}`, "refused"],
    ["a key of exactly 1,024 characters", key + "=".repeat(1024 - key.length), base32Decode(key)],
    ["padding inside the key", "MZ=XW===", "refused"],
  ])("base32: %s", (_why, text, expected) => {
    if (expected === "refused") expect(totpFailure(() => base32Decode(text))).toBe("The secret is not base32");
    else expect(base32Decode(text)).toEqual(expected);
  }, 500);

  it("refuses the long key as it arrives, inside an otpauth link", () => {
    const uri = `otpauth://totp/x?secret=${"=".repeat(100_000)}A`;
    expect(totpFailure(() => parseOtpauth(uri))).toBe("The secret is not base32");
  }, 500);

  it.each<[string, string, string]>([
    ["nothing", "", ""],
    ["only padding", "====", ""],
    ["padding at the end", "AB==", "AB"],
    ["padding inside only", "A=B", "A=B"],
    ["200,000 \"=\" before a letter", `${"=".repeat(200_000)}A`, `${"=".repeat(200_000)}A`],
  ])("strips trailing padding from %s", (_why, text, expected) => {
    expect(withoutTrailingPadding(text)).toBe(expected);
  }, 500);
});

describe("otpauth links", () => {
  it("reads every part of a link", () => {
    const key = parseOtpauth(
      " otpauth://TOTP/ACME%20Co:%20jane%40example.com%20?secret=jbswy3dpehpk3pxp&algorithm=sha256&digits=8&period=60&digits=6 ",
    );
    expect(key).toEqual({
      secret: base32Decode("JBSWY3DPEHPK3PXP"),
      algorithm: "SHA256",
      digits: 8,
      period: 60,
      issuer: "ACME Co",
      account: "jane@example.com",
    });
  });

  it("reads a bare key with the defaults", () => {
    expect(parseOtpauth("JBSW Y3DP")).toMatchObject({ algorithm: "SHA1", digits: 6, period: 30, issuer: "", account: "" });
  });

  it("lets an issuer parameter beat the label, even when empty", () => {
    expect(parseOtpauth("otpauth://totp/Label:me?secret=AA&issuer=Param").issuer).toBe("Param");
    expect(parseOtpauth("otpauth://totp/Label:me?secret=AA&issuer=").issuer).toBe("");
    expect(parseOtpauth("otpauth://totp/Label:me?secret=AA&issuer=A+B").issuer).toBe("A B");
    expect(parseOtpauth("otpauth://totp/only-account?secret=AA")).toMatchObject({ issuer: "", account: "only-account" });
  });

  it.each([
    ["otpauth://totp/x?secret=AA&algorithm=md5", "Unknown algorithm MD5"],
    ["otpauth://totp/x?secret=AA&algorithm=", "Unknown algorithm "],
    ["otpauth://hotp/x?secret=AA", "Only time-based (totp) codes are supported"],
    ["otpauth:totp/x?secret=AA", "Only time-based (totp) codes are supported"],
    ["otpauth://totp/x?secret=AA&digits=", "Digits must be 6, 7 or 8"],
    ["otpauth://totp/x?secret=AA&digits=9", "Digits must be 6, 7 or 8"],
    ["otpauth://totp/x?secret=AA&period=0", "Bad period"],
    ["otpauth://totp/x?secret=AA&period=301", "Bad period"],
    ["otpauth://totp/x?secret=AA&period=2.5", "Bad period"],
    ["otpauth://totp/x?secret=A1", "The secret is not base32"],
    ["otpauth://totp/x", "The secret is not base32"],
    ["otpauth://[bad/x?secret=AA", "Not an otpauth URI"],
    ["otpauth://totp/%E0%A4%A?secret=AA", "Not an otpauth URI"],
  ])("refuses %s", (text, message) => {
    expect(totpFailure(() => parseOtpauth(text))).toBe(message);
  });

  it("builds links, leaving defaults out", () => {
    expect(buildOtpauthUri("JBSWY3DP")).toBe("otpauth://totp/?secret=JBSWY3DP");
    expect(buildOtpauthUri("JBSWY3DP", "", "me")).toBe("otpauth://totp/me?secret=JBSWY3DP");
    expect(buildOtpauthUri("JBSWY3DP", "A&B Co", "jo é@x", "SHA512", 8, 60)).toBe(
      "otpauth://totp/A%26B%20Co:jo%20%C3%A9%40x?secret=JBSWY3DP&issuer=A%26B%20Co&algorithm=SHA512&digits=8&period=60",
    );
    expect(buildOtpauthUri("A", "", "(it's)!~*")).toBe("otpauth://totp/(it's)!~*?secret=A");
    expect(buildOtpauthUri("A", "", "x\uD800")).toBe("otpauth://totp/x%EF%BF%BD?secret=A");
  });

  it("reads back what it builds", () => {
    const uri = buildOtpauthUri("JBSWY3DPEHPK3PXP", "Bänk & Co", "zoë+1", "SHA256", 7, 45);
    expect(parseOtpauth(uri)).toMatchObject({ issuer: "Bänk & Co", account: "zoë+1", algorithm: "SHA256", digits: 7, period: 45 });
  });
});

describe("Google Authenticator export links", () => {
  it("imports the time-based accounts and skips a counter-based one", () => {
    expect(parseGoogleExport(exportLinks.twoAccountsOneCounter)).toEqual({
      accounts: [
        {
          issuer: "Example",
          account: "alice@example.com",
          uri: `otpauth://totp/Example:alice%40example.com?secret=${base32Encode(rfc6238Keys.SHA1)}&issuer=Example`,
        },
        {
          issuer: "",
          account: "bob",
          uri: "otpauth://totp/bob?secret=AEBAGBAFAYDQQCIKBMGA2DQPCAIREEYUCULBOGAZDINRYHI6D4QA&algorithm=SHA256&digits=8",
        },
      ],
      skipped: 1,
      batch: { index: 0, size: 1, id: 1234567 },
    });
  });

  it("reads a negative batch id written as ten bytes", () => {
    expect(parseGoogleExport(exportLinks.negativeBatchId)).toEqual({
      accounts: [
        {
          issuer: "Bänk",
          account: "Zoë",
          uri: "otpauth://totp/B%C3%A4nk:Zo%C3%AB?secret=32W353YB&issuer=B%C3%A4nk&algorithm=SHA512",
        },
      ],
      skipped: 0,
      batch: { index: 1, size: 2, id: -1790941291 },
    });
  });

  it("gives the secret it imported back as a working code", () => {
    const [alice] = parseGoogleExport(exportLinks.twoAccountsOneCounter).accounts;
    expect(totpNow(alice!.uri, 59_000).code).toBe("287082");
  });

  it.each([
    ["https://example.com/?data=AA", "Not a Google Authenticator export link"],
    ["otpauth-migration://offline", "The export link has no data"],
    ["otpauth-migration://offline?data=", "The export link has no data"],
    ["otpauth-migration://offline?other=1&data=#x", "The export link has no data"],
    [exportLinks.truncated, "The export link is damaged"],
    [exportLinks.truncatedVarint, "The export link is damaged"],
    [exportLinks.elevenByteVarint, "The export link is damaged"],
    [exportLinks.badWireType, "The export link is damaged"],
    ["otpauth-migration://offline?data=CgA*", "The export link is damaged"],
    ["otpauth-migration://offline?data=%E0%A4%A", "The export link is damaged"],
    // A name whose lead byte 0xF7 names a value past U+10FFFF.
    ["otpauth-migration://offline?data=CggKAQESBPe%2Fv78%3D", "The export link is damaged"],
  ])("refuses %s", (text, message) => {
    expect(totpFailure(() => parseGoogleExport(text))).toBe(message);
  });

  it("reads the data parameter as scanned: blanks, URL-safe letters and a kept plus", () => {
    // One entry (secret FB EF BF FF FE) whose base64 holds "+" and "/".
    const standard = "CgcKBfvvv//+";
    const variants = [
      standard,
      standard.replaceAll("/", "_").replace("+", "-"),
      standard.replace("+", " "),
      standard.replace("+", "%2B") + "==",
      standard.replaceAll("/", "%2F"),
    ];
    for (const data of variants) {
      const link = `OTPAUTH-MIGRATION://offline?x=1&data=${data}&y=2#data=`;
      expect(parseGoogleExport(link).accounts[0]?.uri).toBe("otpauth://totp/?secret=7PX37776");
    }
  });

  it("treats entry fields as the published layout says", () => {
    // Entries built as bytes: field 1 secret, 2 name, 3 issuer, 4 algorithm, 5 digits, 6 type.
    const entry = (...fields: number[][]) => link([[0x0a, fields.flat().length, ...fields.flat()]]);
    const link = (parts: number[][]) =>
      `otpauth-migration://offline?data=${encodeURIComponent(Buffer.from(parts.flat()).toString("base64"))}`;
    const secret = [0x0a, 1, 0xff];
    const name = (text: string) => [0x12, text.length, ...Buffer.from(text, "latin1")];
    const issuer = (text: string) => [0x1a, text.length, ...Buffer.from(text, "latin1")];
    const accountOf = (url: string) => parseGoogleExport(url);

    expect(accountOf(entry(secret, name("Issuer:alice"), issuer("Issuer"))).accounts[0]?.account).toBe("alice");
    expect(accountOf(entry(secret, name("Issuer: alice "), issuer("Issuer"))).accounts[0]?.account).toBe("alice");
    expect(accountOf(entry(secret, name("Issuer:alice"))).accounts[0]?.account).toBe("Issuer:alice");
    expect(accountOf(entry(secret, [0x20, 4])).skipped).toBe(1);
    expect(accountOf(entry(secret, [0x20, 0])).accounts[0]?.uri).toBe("otpauth://totp/?secret=74");
    expect(accountOf(entry([0x0a, 0])).skipped).toBe(1);
    expect(accountOf(entry(name("no secret"))).skipped).toBe(1);
    // A repeated field keeps its last value; unknown fields, fixed-width ones included, are skipped.
    expect(accountOf(entry(secret, [0x20, 3, 0x20, 2], [0x28, 2, 0x28, 1], [0x39, 1, 2, 3, 4, 5, 6, 7, 8], [0x45, 1, 2, 3, 4])).accounts[0]?.uri).toBe(
      "otpauth://totp/?secret=74&algorithm=SHA256",
    );
    // Lenient text: stray bytes stand for themselves; a cut sequence gives U+FFFD and ends the text.
    expect(accountOf(entry(secret, [0x12, 3, 0x41, 0x80, 0x42])).accounts[0]?.account).toBe("A\u0080B");
    expect(accountOf(entry(secret, [0x12, 3, 0x41, 0xe2, 0x82])).accounts[0]?.account).toBe("A\uFFFD");
    expect(accountOf(entry(secret, [0x12, 4, 0xf0, 0x9f, 0x94, 0x91])).accounts[0]?.account).toBe("🔑");
    // Batch: the first occurrence counts, size 0 reads as 1.
    expect(accountOf(link([[0x18, 0, 0x20, 3, 0x20, 4, 0x28, 9, 0x28, 8]])).batch).toEqual({ index: 3, size: 1, id: 9 });
  });
});

describe("importing text", () => {
  const alice = `otpauth://totp/Example:alice?secret=${base32Encode(rfc6238Keys.SHA1)}`;

  it("reads keys, links and export links line by line", () => {
    const text = `\r\n  jbsw y3dp  \r\n${alice}\n\n${exportLinks.negativeBatchId}\n${exportLinks.twoAccountsOneCounter}\n`;
    const result = parseCodeImport(text);
    expect(result.accounts.map((a) => [a.issuer, a.account])).toEqual([
      ["", ""],
      ["Example", "alice"],
      ["Bänk", "Zoë"],
      ["Example", "alice@example.com"],
      ["", "bob"],
    ]);
    expect(result.accounts[0]!.uri).toBe("otpauth://totp/?secret=JBSWY3DP");
    expect(result.accounts[1]!.uri).toBe(alice);
    expect(result.skipped).toBe(1);
    expect(result.batch).toEqual({ index: 0, size: 1, id: 1234567 });
  });

  it("has no batch without an export link", () => {
    expect(parseCodeImport("JBSWY3DP")).not.toHaveProperty("batch");
  });

  it("fails whole on the first bad line, and on nothing", () => {
    expect(totpFailure(() => parseCodeImport(`${alice}\nnot a key!\n${exportLinks.truncated}`))).toBe("The secret is not base32");
    expect(totpFailure(() => parseCodeImport(" \r\n \n"))).toBe("Nothing to add");
  });

  it("spots duplicates against the vault and within the import", () => {
    const accounts = parseCodeImport(`JBSWY3DP\n${alice}\notpauth://totp/again?secret=jbsw-y3dp\nMZXW6YTB`).accounts;
    const vault = [
      { value: { totp: "mzxw 6ytb" } },
      { value: { totp: "garbage!" } },
      { value: { totp: alice }, error: "unreadable" },
      { value: {} },
    ];
    const { fresh, dupes } = splitDuplicates(accounts, vault);
    expect(fresh.map((a) => a.uri)).toEqual(["otpauth://totp/?secret=JBSWY3DP", alice]);
    expect(dupes.map((a) => a.account)).toEqual(["again", ""]);
    expect(normalisedSecret("otpauth://totp/x?secret=mzxw6ytb=")).toBe("MZXW6YTB");
    expect(normalisedSecret("otpauth://hotp/x?secret=AA")).toBeUndefined();
  });
});

describe("importing a very large export link", () => {
  // Each entry is only its secret, one byte "A": field 1 of the payload holding field 1 of the entry.
  function exportLinkOf(count: number): string {
    const entry = [0x0a, 0x03, 0x0a, 0x01, 0x41];
    const payload = new Uint8Array(entry.length * count);
    for (let i = 0; i < count; i++) payload.set(entry, i * entry.length);
    return `otpauth-migration://offline?data=${encodeURIComponent(Buffer.from(payload).toString("base64"))}`;
  }

  it.each([[200_000]])("reads %d accounts without overflowing the call stack", (count) => {
    const imported = parseCodeImport(exportLinkOf(count));
    expect(imported.accounts).toHaveLength(count);
    expect(imported.accounts[count - 1]).toEqual(imported.accounts[0]);
  }, 120_000);
});

describe("authenticator rows and items", () => {
  it("lists readable items with keys, sorted by name, account, id", () => {
    const rows = authenticatorRows([
      { id: "3", folderId: "f", value: { title: "", totp: "otpauth://totp/Zeta:z?secret=AA" } },
      { id: "2", folderId: "f", value: { title: "alpha", fields: { username: "" }, totp: "otpauth://totp/A:link?secret=AA" } },
      { id: "1", folderId: "f", value: { title: "Alpha", fields: { username: "me" }, totp: "AA" } },
      { id: "0", folderId: "f", value: { title: "", totp: "otpauth://hotp/x" } },
      { id: "9", folderId: "f", value: { title: "Hidden", totp: "AA" }, error: "unreadable" },
      { id: "8", folderId: "f", value: { title: "No code" } },
    ]);
    expect(rows.map((r) => [r.id, r.name, r.account, r.valid])).toEqual([
      ["0", "(untitled)", "", false],
      ["2", "alpha", "link", true],
      ["1", "Alpha", "me", true],
      ["3", "Zeta", "z", true],
    ]);
  });

  it("titles a new login from the title, issuer, account or a default", () => {
    const uri = "otpauth://totp/?secret=AA";
    expect(authenticatorItem({ issuer: "Bank", account: "me", uri }, "  Mine  ")).toEqual({
      v: 2,
      type: "login",
      title: "Mine",
      fields: { username: "me" },
      totp: uri,
    });
    expect(authenticatorItem({ issuer: "", account: "me", uri }, "   ").title).toBe("me");
    expect(authenticatorItem({ issuer: "Bank", account: "me", uri }).title).toBe("Bank");
    const plain = authenticatorItem({ issuer: "", account: "", uri });
    expect([plain.title, plain.fields]).toEqual(["Authenticator", {}]);
    expect(authenticatorItem({ issuer: "", account: "", uri }, "x".repeat(250)).title).toHaveLength(200);
  });
});
