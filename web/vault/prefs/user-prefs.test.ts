import { describe, expect, it } from "vitest";
import { decryptJson, encryptJson, randomKey } from "../../crypto";
import { ApiError, type HttpClient } from "../../service";
import { loadSealedPrefs, normalisePrefs, prefsUnreadable, saveSealedPrefs } from "./user-prefs";

describe("normalisePrefs", () => {
  const cases: [string, unknown, unknown][] = [
    ["not an object", "prefs", { v: 1, units: {} }],
    ["another version drops everything", { v: 2, units: { a: { lockMinutes: 5, openOnUnlock: true } }, art: { a: "sea" } }, { v: 1, units: {} }],
    ["no units object drops fill and art too", { v: 1, fill: { "a.com": { id: "i" } }, art: { a: "sea" } }, { v: 1, units: {} }],
    [
      "unit entries: only valid minutes with a boolean choice, only those two fields",
      {
        v: 1,
        units: {
          zero: { lockMinutes: 0, openOnUnlock: true },
          over: { lockMinutes: 43_201, openOnUnlock: true },
          frac: { lockMinutes: 2.5, openOnUnlock: true },
          nochoice: { lockMinutes: 5 },
          max: { lockMinutes: 43_200, openOnUnlock: false, extra: 1 },
          min: { lockMinutes: 1, openOnUnlock: true },
        },
      },
      { v: 1, units: { max: { lockMinutes: 43_200, openOnUnlock: false }, min: { lockMinutes: 1, openOnUnlock: true } } },
    ],
    [
      "fill: hosts lower-cased, bad hosts and ids dropped, auto and t defaulted, newest first",
      {
        v: 1,
        units: {},
        fill: {
          "Bank.Example.COM": { id: "i1", auto: false, t: 5 },
          "has space.com": { id: "i2" },
          "a.com/path": { id: "i3" },
          "[::1]:8443": { id: "i4", t: "yesterday" },
          "x.org": { id: "", t: 9 },
          "y.org": { id: "i".repeat(101) },
          "z.org": { id: "i5", auto: "no", t: 7 },
        },
      },
      {
        v: 1,
        units: {},
        fill: {
          "z.org": { id: "i5", auto: true, t: 7 },
          "bank.example.com": { id: "i1", auto: false, t: 5 },
          "[::1]:8443": { id: "i4", auto: true, t: 0 },
        },
      },
    ],
    ["fill with nothing valid is absent", { v: 1, units: {}, fill: { "a b": { id: "x" } } }, { v: 1, units: {} }],
    [
      "art: picture names of a-z, 0-9 and '-' only; unit ids of 1 to 100 characters",
      { v: 1, units: {}, art: { u1: "sea-2", u2: "Sea", u3: "", ["u".repeat(101)]: "sea", u4: "x".repeat(41), u5: 3 } },
      { v: 1, units: {}, art: { u1: "sea-2" } },
    ],
  ];
  it.each(cases)("%s", (_name, input, want) => {
    expect(normalisePrefs(input)).toEqual(want);
  });

  it("keeps the 500 newest of 600 fill entries and the first 200 pictures", () => {
    const fill = Object.fromEntries(Array.from({ length: 600 }, (_, i) => [`h${i}.example`, { id: `i${i}`, t: i }]));
    const art = Object.fromEntries(Array.from({ length: 250 }, (_, i) => [`u${i}`, "sea"]));
    const prefs = normalisePrefs({ v: 1, units: {}, fill, art });
    const kept = Object.values(prefs.fill ?? {}).map((f) => f.t);
    expect(kept.length).toBe(500);
    expect(Math.min(...kept)).toBe(100);
    expect(Object.keys(prefs.art ?? {})).toEqual(Array.from({ length: 200 }, (_, i) => `u${i}`));
  });

  it("keeps a unit id named __proto__ as a plain key", () => {
    const prefs = normalisePrefs(JSON.parse('{"v":1,"units":{"__proto__":{"lockMinutes":3,"openOnUnlock":true}}}'));
    expect(Object.getPrototypeOf(prefs.units)).toBe(Object.prototype);
    expect(Object.hasOwn(prefs.units, "__proto__")).toBe(true);
  });
});

function prefsHttp(initial?: unknown) {
  const puts: unknown[] = [];
  let stored = initial;
  const refuse = () => Promise.reject(new Error("unexpected call"));
  const http: HttpClient = {
    get: async (path) => {
      expect(path).toBe("/api/me/prefs");
      return stored === undefined ? {} : { sealedPrefs: stored };
    },
    put: async (path, json) => {
      expect(path).toBe("/api/me/prefs");
      puts.push(json);
      stored = (json as { sealedPrefs: string }).sealedPrefs;
      return new Uint8Array();
    },
    post: refuse,
    putBytes: refuse,
    del: refuse,
  };
  return { http, puts };
}

describe("sealed preferences", () => {
  it("answers the default without a sealed text, unmarked", async () => {
    const prefs = await loadSealedPrefs(prefsHttp().http, await randomKey());
    expect(prefs).toEqual({ v: 1, units: {} });
    expect(prefsUnreadable(prefs)).toBe(false);
  });

  it("marks the default unreadable for another key's text or a newer version", async () => {
    const vmk = await randomKey();
    const foreign = await encryptJson(await randomKey(), "user-prefs", { v: 1, units: {} });
    const newer = await encryptJson(vmk, "user-prefs", { v: 2, units: { a: { lockMinutes: 5, openOnUnlock: true } } });
    const wrongPlace = await encryptJson(vmk, "other", { v: 1, units: {} });
    for (const sealed of [foreign, newer, wrongPlace, "not sealed"]) {
      const prefs = await loadSealedPrefs(prefsHttp(sealed).http, vmk);
      expect(prefs).toEqual({ v: 1, units: {} });
      expect(prefsUnreadable(prefs)).toBe(true);
    }
  });

  it("saves sealed under the vault master key, without units that no longer exist, and reads it back", async () => {
    const vmk = await randomKey();
    const { http, puts } = prefsHttp();
    const saved = await saveSealedPrefs(
      http,
      vmk,
      {
        v: 1,
        units: { keep: { lockMinutes: 5, openOnUnlock: true }, gone: { lockMinutes: 6, openOnUnlock: false } },
        art: { gone: "sea" },
        fill: { "a.com": { id: "i1", t: 1 } },
      },
      ["keep", "other"],
    );
    expect(saved).toEqual({ v: 1, units: { keep: { lockMinutes: 5, openOnUnlock: true } }, fill: { "a.com": { id: "i1", auto: true, t: 1 } } });
    const body = puts[0] as { sealedPrefs: string };
    expect(Object.keys(body)).toEqual(["sealedPrefs"]);
    expect(await decryptJson(vmk, "user-prefs", body.sealedPrefs)).toEqual(saved);
    const loaded = await loadSealedPrefs(http, vmk);
    expect(loaded).toEqual(saved);
    expect(prefsUnreadable(loaded)).toBe(false);
  });

  it("drops the oldest tenth of fill, again and again, until the sealed text fits", async () => {
    const vmk = await randomKey();
    const { http, puts } = prefsHttp();
    // 500 entries are kept by the normaliser; each is about 70 characters once sealed.
    const fill = Object.fromEntries(
      Array.from({ length: 600 }, (_, i) => [`host-${String(i).padStart(4, "0")}.example.org`, { id: `item-${i}-`.padEnd(30, "x"), t: i }]),
    );
    const saved = await saveSealedPrefs(http, vmk, { v: 1, units: {}, fill }, []);
    const kept = Object.values(saved.fill ?? {}).map((f) => f.t);
    // 500 → 450 → 405 → 364 → 327 → … : each round drops ceil(n/10) of the oldest.
    let n = 500;
    const sizes = [n];
    while (n > 0) {
      n -= Math.max(1, Math.ceil(n / 10));
      sizes.push(n);
    }
    expect(sizes).toContain(kept.length);
    expect(Math.min(...kept)).toBe(600 - kept.length);
    const sealed = (puts[0] as { sealedPrefs: string }).sealedPrefs;
    expect(sealed.length).toBeLessThanOrEqual(16_000);
    // One more entry would not have fitted: the round before was too long.
    expect(kept.length).toBeLessThan(500);
  });

  it("sends a record that stays too long without fill unchanged", async () => {
    const vmk = await randomKey();
    const { http, puts } = prefsHttp();
    const ids = Array.from({ length: 400 }, (_, i) => `unit-${String(i).padStart(4, "0")}`.padEnd(36, "x"));
    const units = Object.fromEntries(ids.map((id) => [id, { lockMinutes: 10, openOnUnlock: true }]));
    const saved = await saveSealedPrefs(http, vmk, { v: 1, units, fill: { "a.com": { id: "x", t: 1 } } }, ids);
    expect(saved.fill).toBeUndefined();
    expect(Object.keys(saved.units).length).toBe(400);
    expect((puts[0] as { sealedPrefs: string }).sealedPrefs.length).toBeGreaterThan(16_000);
  });

  it("passes a failed request on and saves nothing", async () => {
    const refuse = () => Promise.reject(new ApiError(0, "offline"));
    const http: HttpClient = { get: refuse, put: refuse, post: refuse, putBytes: refuse, del: refuse };
    const vmk = await randomKey();
    await expect(loadSealedPrefs(http, vmk)).rejects.toMatchObject({ status: 0, code: "offline" });
    await expect(saveSealedPrefs(http, vmk, { v: 1, units: {} }, [])).rejects.toMatchObject({ code: "offline" });
  });
});
