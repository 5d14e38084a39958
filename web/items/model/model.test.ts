import { describe, expect, it } from "vitest";
import {
  conflictCopy,
  copyableFields,
  fieldValue,
  folderPath,
  itemUris,
  migrateItem,
  normaliseItem,
  sameItem,
  setItemPassword,
  vaultArtFor,
  vaultArtNames,
  type AnyItemValue,
  type ItemValue,
} from "./index";

const emptyV1 = { type: "note", title: "", fields: {}, attachments: [] };

const v2 = (extra: Record<string, unknown> = {}): ItemValue =>
  normaliseItem({ v: 2, type: "login", title: "Bank", fields: { username: "me", password: "old" }, ...extra }) as ItemValue;

const history = (n: number) => Array.from({ length: n }, (_, i) => ({ password: `p${i}`, changedAt: `t${i}` }));

describe("normaliseItem", () => {
  it.each([null, "text", [1, 2], 7, undefined])("reads %j as an empty version-1 note", (input) => {
    expect(normaliseItem(input)).toEqual(emptyV1);
  });

  it("builds a full version-2 value in member order", () => {
    const value = normaliseItem({
      totp: "  otpauth://totp/x?secret=AA  ",
      extra: "dropped",
      v: 2,
      title: "  Bank  ",
      type: "login",
      fields: { username: "me", pin: 1234, nested: { a: 1 } },
      favourite: true,
      uris: [{ uri: " https://bank.example ", match: "host" }, { uri: "x", match: "Exact" }, { uri: "   " }, "bad", { uri: 5 }],
      custom: [{ name: "", value: 5, hidden: "yes" }, { name: " Code ", value: "42", hidden: true }, { value: "no name" }],
      passkeys: [
        { credentialId: "c", rpId: "r", privateKey: "k", signCount: 3, createdAt: "t" },
        { credentialId: "c", rpId: "r", privateKey: "k", signCount: -1 },
        { credentialId: "c", rpId: "r", privateKey: "k", signCount: 2 ** 53 },
        { credentialId: "c", rpId: "r" },
      ],
      updatedAt: "2026-01-01T00:00:00.000Z",
      attachments: [{ fileId: "f", size: "12" }, { fileId: 1 }, { fileId: "g", name: null, type: 7, size: "big" }],
    });
    expect(Object.keys(value)).toEqual([
      "v", "type", "title", "fields", "attachments", "favourite", "uris", "custom", "history", "passkeys", "updatedAt", "totp",
    ]);
    expect(value).toEqual({
      v: 2,
      type: "login",
      title: "Bank",
      fields: { username: "me" },
      attachments: [
        { fileId: "f", name: "file", type: "application/octet-stream", size: 12 },
        { fileId: "g", name: "file", type: "7", size: 0 },
      ],
      favourite: true,
      uris: [{ uri: "https://bank.example", match: "host" }, { uri: "x", match: "domain" }],
      custom: [{ name: "", value: "", hidden: false }, { name: " Code ", value: "42", hidden: true }],
      history: [],
      passkeys: [
        { credentialId: "c", rpId: "r", userHandle: "", userName: "", privateKey: "k", signCount: 3, createdAt: "t" },
        { credentialId: "c", rpId: "r", userHandle: "", userName: "", privateKey: "k", signCount: 0, createdAt: "" },
        { credentialId: "c", rpId: "r", userHandle: "", userName: "", privateKey: "k", signCount: 0, createdAt: "" },
      ],
      updatedAt: "2026-01-01T00:00:00.000Z",
      totp: "otpauth://totp/x?secret=AA",
    });
  });

  it.each<[string, Record<string, unknown>, Partial<ItemValue> & Record<string, unknown>]>([
    ["favourite only when exactly true", { favourite: "yes" }, { favourite: false }],
    ["no totp made of blanks", { totp: "   " }, { totp: undefined }],
    ["no totp that is not text", { totp: 5 }, { totp: undefined }],
    ["the first 10 history entries", { history: history(12) }, { history: history(10) }],
    ["invalid history dropped before counting", { history: [{ password: 1 }, ...history(10)] }, { history: history(10) }],
    ["a history time that is not text", { history: [{ password: "a", changedAt: 5 }] }, { history: [{ password: "a", changedAt: "" }] }],
    ["type that is not text", { type: 5 }, { type: "note" }],
    ["empty type", { type: "" }, { type: "note" }],
    ["unknown type kept", { type: "passport" }, { type: "passport" }],
    ["list members stored as objects", { uris: {}, custom: "x", history: null }, { uris: [], custom: [], history: [] }],
  ])("%s", (_, extra, expected) => {
    const value = normaliseItem({ v: 2, ...extra }) as unknown as Record<string, unknown>;
    for (const [key, want] of Object.entries(expected)) {
      if (want === undefined) expect(value).not.toHaveProperty(key);
      else expect(value[key]).toEqual(want);
    }
  });

  it("keeps only the shared members of a newer value and marks it", () => {
    const value = normaliseItem({
      v: 7, type: "login", title: "t", fields: {}, favourite: true, custom: [], history: history(1), passkeys: [],
      updatedAt: "x", totp: "AA", uris: [{ uri: "a.example", match: "host" }], future: 1,
    });
    expect(value).toEqual({ v: 7, type: "login", title: "t", fields: {}, attachments: [], uris: [{ uri: "a.example", match: "host" }], newer: true });
    expect(Object.keys(value)).toEqual(["v", "type", "title", "fields", "attachments", "uris", "newer"]);
  });

  it.each([2.5, "2", 1, 0, -3, null, true])("reads v %j as version 1", (v) => {
    expect(normaliseItem({ v, type: "login", title: "t", favourite: true, uris: [{ uri: "a" }] })).toEqual({
      type: "login", title: "t", fields: {}, attachments: [],
    });
  });

  it("keeps versions only when stored as a non-empty list", () => {
    expect(normaliseItem({ versions: [{ nope: 1 }] })).toHaveProperty("versions", []);
    expect(normaliseItem({ versions: [] })).not.toHaveProperty("versions");
    expect(normaliseItem({})).not.toHaveProperty("versions");
    expect(normaliseItem({ v: 2, versions: [{ fileId: "f", savedAt: "s" }] }).versions).toEqual([
      { fileId: "f", name: "file", type: "application/octet-stream", size: 0, savedAt: "s" },
    ]);
  });

  it("is stable when applied twice, but for an empty versions list", () => {
    const once = normaliseItem({ v: 2, type: "login", title: " x ", uris: [{ uri: " a " }], versions: [{ bad: 1 }], history: history(11) });
    const twice = normaliseItem(once);
    const { versions, ...rest } = once;
    expect(versions).toEqual([]);
    expect(twice).toEqual(rest);
    expect(normaliseItem(twice)).toEqual(twice);
  });

  it("keeps a field named __proto__ as an ordinary field", () => {
    const value = normaliseItem(JSON.parse('{"v":2,"fields":{"__proto__":"x","a":"b"}}'));
    expect(Object.keys(value.fields)).toEqual(["__proto__", "a"]);
    expect(Object.getPrototypeOf(value.fields)).toBe(Object.prototype);
  });
});

describe("migrating", () => {
  const at = Date.UTC(2026, 2, 5, 10, 30);

  it("moves a version-1 login's url into a trimmed domain rule", () => {
    expect(migrateItem({ type: "login", title: "Bank", fields: { url: "  bank.example  ", username: "me" } }, at)).toEqual({
      v: 2, type: "login", title: "Bank", fields: { username: "me" }, attachments: [], favourite: false,
      uris: [{ uri: "bank.example", match: "domain" }], custom: [], history: [], passkeys: [], updatedAt: "2026-03-05T10:30:00.000Z",
    });
  });

  it("drops a blank url of a login and keeps a note's", () => {
    expect(migrateItem({ type: "login", fields: { url: "  " } }, at)).toMatchObject({ fields: {}, uris: [] });
    expect(migrateItem({ type: "note", fields: { url: "x" } }, at)).toMatchObject({ fields: { url: "x" }, uris: [] });
  });

  it("returns version 2 and newer values as they are", () => {
    const current = v2({ updatedAt: "then" });
    expect(migrateItem(current, at)).toEqual(current);
    expect(migrateItem({ v: 3, title: "x" }, at)).toMatchObject({ v: 3, newer: true });
  });

  it("gives the site rules of any version", () => {
    expect(itemUris(normaliseItem({ type: "login", fields: { url: " a.example " } }))).toEqual([{ uri: "a.example", match: "domain" }]);
    expect(itemUris(normaliseItem({ type: "note", fields: { url: "a.example" } }))).toEqual([]);
    expect(itemUris(v2({ uris: [{ uri: "b", match: "host" }] }))).toEqual([{ uri: "b", match: "host" }]);
    expect(itemUris(normaliseItem({ v: 9, uris: [{ uri: "c" }] }))).toEqual([{ uri: "c", match: "domain" }]);
  });
});

describe("setting a password", () => {
  const at = Date.UTC(2026, 0, 2);

  it("returns the value unchanged when the password is the same", () => {
    const value = v2({ updatedAt: "2020-01-01T00:00:00.000Z" });
    expect(setItemPassword(value, "old", at)).toEqual(value);
  });

  it("moves the old password to the front of the history", () => {
    const result = setItemPassword(v2({ history: history(2) }), "new", at) as ItemValue;
    expect(result.fields.password).toBe("new");
    expect(result.history).toEqual([{ password: "old", changedAt: "2026-01-02T00:00:00.000Z" }, ...history(2)]);
    expect(result.updatedAt).toBe("2026-01-02T00:00:00.000Z");
  });

  it("adds no entry for an empty old password", () => {
    const result = setItemPassword(v2({ fields: {} }), "first", at) as ItemValue;
    expect([result.fields.password, result.history]).toEqual(["first", []]);
  });

  it("drops the oldest entry at the eleventh change", () => {
    let value: AnyItemValue = v2({ fields: { password: "p0" } });
    for (let i = 1; i <= 11; i++) value = setItemPassword(value, `p${i}`, at + i);
    const { history: kept } = value as ItemValue;
    expect(kept.map((h) => h.password)).toEqual(["p10", "p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2", "p1"]);
  });

  it("migrates a version-1 login first", () => {
    const result = setItemPassword({ type: "login", fields: { url: "a.example", password: "x" } }, "y", at) as ItemValue;
    expect(result).toMatchObject({ v: 2, fields: { password: "y" }, uris: [{ uri: "a.example" }], history: [{ password: "x" }] });
  });

  it("leaves a newer value alone", () => {
    const newer = normaliseItem({ v: 4, fields: { password: "a" } });
    expect(setItemPassword(newer, "b", at)).toEqual(newer);
  });
});

describe("conflict copies and comparison", () => {
  it.each([
    [Date.UTC(2026, 2, 5, 23, 59), "Bank", "Bank (conflict 5 Mar)"],
    [Date.UTC(2026, 11, 31), "", "Untitled (conflict 31 Dec)"],
    [Date.UTC(2026, 0, 1, 0, 0), "  x ", "x (conflict 1 Jan)"],
  ])("titles a copy made at %d", (time, title, expected) => {
    const copy = conflictCopy({ v: 2, title, updatedAt: "kept" }, time);
    expect(copy.title).toBe(expected);
    expect((copy as ItemValue).updatedAt).toBe("kept");
  });

  it("compares normalised values whatever their member order", () => {
    const a = { v: 2, type: "login", title: "t", fields: { a: "1", b: "2" }, uris: [{ uri: "x", match: "host" }] };
    const b = { uris: [{ match: "host", uri: " x " }], fields: { b: "2", a: "1" }, title: " t ", type: "login", v: 2, junk: true };
    expect(sameItem(a, b)).toBe(true);
    expect(sameItem(a, { ...a, fields: { a: "1", b: "3" } })).toBe(false);
    expect(sameItem(a, { ...a, uris: [...a.uris, { uri: "y" }] })).toBe(false);
    expect(sameItem({ v: 2, custom: [{ name: "a" }, { name: "b" }] }, { v: 2, custom: [{ name: "b" }, { name: "a" }] })).toBe(false);
  });
});

describe("copyable fields and their values", () => {
  const item = v2({
    totp: "JBSWY3DPEHPK3PXP",
    custom: [
      { name: "PIN", value: "1234", hidden: true },
      { name: "Empty", value: "" },
      { name: "", value: "visible" },
    ],
  });

  it("lists fields in order with their labels and secrecy", () => {
    expect(copyableFields(item)).toEqual([
      { field: "username", label: "Username" },
      { field: "password", label: "Password", secret: true },
      { field: "totp", label: "One-time code" },
      { field: "custom:0", label: "PIN", secret: true },
      { field: "custom:2", label: "Field 3", secret: false },
    ]);
  });

  it("leaves secrets out of fill-only folders but keeps the code", () => {
    expect(copyableFields(item, { fillOnly: true }).map((f) => f.field)).toEqual(["username", "totp", "custom:2"]);
  });

  it("lists only username and password of a version-1 value", () => {
    expect(copyableFields(normaliseItem({ type: "login", fields: { username: "", password: "p" } })).map((f) => f.field)).toEqual(["password"]);
  });

  it.each([
    ["username", "me"],
    ["password", "old"],
    ["custom:0", "1234"],
    ["custom:1", ""],
    ["custom:9", ""],
    ["custom:x", ""],
    ["missing", ""],
    ["constructor", ""],
  ])("gives %s as %j", (field, expected) => {
    expect(fieldValue(item, field, 0)).toBe(expected);
  });

  it("gives the current code, and fails for an unreadable key", () => {
    // RFC 6238's SHA-1 key in base32, 6 digits, at T = 59.
    const rfc = v2({ totp: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" });
    expect(fieldValue(rfc, "totp", 59_000)).toBe("287082");
    expect(() => fieldValue(v2({ totp: "otpauth://hotp/x" }), "totp", 0)).toThrow("Only time-based (totp) codes are supported");
  });
});

describe("folder paths", () => {
  const folders = [
    { id: "a", parentId: null, name: "Home" },
    { id: "b", parentId: "a", name: "Bills" },
    { id: "c", parentId: "b", name: "Power" },
    { id: "x", parentId: "y", name: "X" },
    { id: "y", parentId: "x", name: "Y" },
    { id: "o", parentId: "gone", name: "Orphan" },
  ];

  it.each([
    ["c", "Home \u203A Bills \u203A Power"],
    ["a", "Home"],
    ["o", "Orphan"],
    ["x", "Y \u203A X"],
    ["unknown", ""],
  ])("walks up from %s", (id, expected) => {
    expect(folderPath(folders, id)).toBe(expected);
  });
});

describe("vault pictures", () => {
  it("has the fourteen names in order", () => {
    expect(vaultArtNames).toHaveLength(14);
    expect([vaultArtNames[0], vaultArtNames[7], vaultArtNames[13]]).toEqual([
      "vault-01-steel-blue", "vault-08-white-silver", "vault-14-letters-envelope-box",
    ]);
  });

  it("uses a chosen known picture, else a colour from the id", () => {
    expect(vaultArtFor("u", { art: { u: "vault-10-medical-case" } })).toBe("vault-10-medical-case");
    expect(vaultArtFor("", null)).toBe("vault-01-steel-blue");
    // "a" = 97 -> index 1; "ab" = 97 x 31 + 98 = 3105 -> index 1; "b" = 98 -> index 2.
    expect(vaultArtFor("a", { art: { a: "vault-99-missing" } })).toBe("vault-02-graphite");
    expect(vaultArtFor("b", {})).toBe("vault-03-gold");
    expect(vaultArtFor("constructor", {})).toBe(vaultArtFor("constructor", { art: {} }));
  });

  it("wraps the hash at 2^32 and counts the first code unit of an astral character", () => {
    const reference = (id: string) => {
      let h = 0n;
      for (const ch of id) h = (h * 31n + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
      return vaultArtNames[Number(h % 8n)];
    };
    const long = "3f2c8a91-7d4e-4b1a-9c0f-2e6b8d5a1f73";
    expect(vaultArtFor(long, null)).toBe(reference(long));
    // U+1F511 as one character: only its high surrogate 0xD83D counts, 55357 % 8 = 5.
    expect(vaultArtFor("\u{1F511}", null)).toBe("vault-06-violet");
  });
});
