import { beforeEach, describe, expect, it } from "vitest";
import { createUnitLocks, type Unit, type UnitLocks } from "./unit-locks";

const VMK = new Uint8Array(32).fill(7);
const MIN = 60_000;

const personal: Unit = { id: "p1", kind: "personal", role: "owner" };
const personal2: Unit = { id: "p2", kind: "personal", role: "owner" };
const sharedVault: Unit = { id: "s1", kind: "shared", role: "member" };
const ownPassword: Unit = { id: "o1", kind: "personal", role: "owner", locked: true };
const sharedUnit: Unit = { id: "shared", kind: "group" };

let clock = 0;
let locks: UnitLocks;

beforeEach(() => {
  clock = 1_000_000;
  locks = createUnitLocks({ vmk: VMK, now: () => clock });
});

const openIds = (): string[] => [...locks.openIds()].sort();

describe("opening at unlock", () => {
  const cases: { name: string; units: Unit[]; prefs?: unknown; open: string[] }[] = [
    {
      name: "without preferences every personal unit opens; shared vaults and the shared unit stay closed",
      units: [personal, sharedVault, personal2, sharedUnit],
      open: ["p1", "p2"],
    },
    {
      name: "an own-password vault stays closed even when its preference says open",
      units: [ownPassword, personal],
      prefs: { v: 1, units: { o1: { lockMinutes: 5, openOnUnlock: true } } },
      open: ["p1"],
    },
    {
      name: "preferences choose; a shared vault may open",
      units: [personal, sharedVault],
      prefs: { v: 1, units: { p1: { lockMinutes: 5, openOnUnlock: false }, s1: { lockMinutes: 5, openOnUnlock: true } } },
      open: ["s1"],
    },
    {
      name: "nothing chosen: the first personal vault that is not own-password",
      units: [sharedVault, ownPassword, personal2, personal],
      prefs: { v: 1, units: { p1: { lockMinutes: 5, openOnUnlock: false }, p2: { lockMinutes: 5, openOnUnlock: false } } },
      open: ["p2"],
    },
    { name: "nothing chosen and no personal vault: the first ordinary unit", units: [ownPassword, sharedVault, sharedUnit], open: ["s1"] },
    { name: "only own-password vaults: none opens", units: [ownPassword], open: [] },
  ];
  it.each(cases)("$name", ({ units, prefs, open }) => {
    if (prefs) locks.setPrefs(prefs);
    locks.setUnits(units, { initial: true });
    expect(openIds()).toEqual(open);
  });

  it("restores a snapshot's open units with their times, and its count", () => {
    locks.setUnits([personal, sharedVault, personal2], { initial: true, restore: { open: { s1: 5, gone: 6, p2: "x" }, wrong: 3 } });
    expect(locks.snapshot()).toEqual({ open: { s1: 5 }, wrong: 3 });
  });

  it.each([[-1], [2.5], ["2"], [undefined]])("a snapshot count of %s restores as 0", (wrong) => {
    locks.setUnits([personal], { initial: true, restore: { open: { p1: 1 }, wrong } });
    expect(locks.snapshot().wrong).toBe(0);
  });

  it("a snapshot whose units all vanished opens by the open-on-unlock rules", () => {
    locks.setUnits([personal, sharedVault], { initial: true, restore: { open: { old: 1 }, wrong: 1 } });
    expect(openIds()).toEqual(["p1"]);
    expect(locks.snapshot().wrong).toBe(1);
  });
});

describe("units appearing after unlock", () => {
  it("opens a new personal vault or one the user owns; a new shared vault stays closed; known units keep their state", () => {
    locks.setUnits([personal], { initial: true });
    locks.close("p1");
    const ownedShare: Unit = { id: "s2", kind: "shared", role: "owner" };
    locks.setUnits([personal, sharedVault, ownedShare, personal2, ownPassword, sharedUnit]);
    expect(openIds()).toEqual(["p2", "s2"]);
  });

  it("drops the open mark of a unit no longer listed", () => {
    locks.setUnits([personal, personal2], { initial: true });
    locks.setUnits([personal2]);
    expect(openIds()).toEqual(["p2"]);
    locks.setUnits([personal, personal2]);
    expect(openIds()).toEqual(["p1", "p2"]);
  });
});

describe("idle closing", () => {
  it("closes a unit when its last use plus its minutes is reached, per unit", () => {
    locks.setPrefs({ v: 1, units: { p2: { lockMinutes: 30, openOnUnlock: true } } });
    locks.setUnits([personal, personal2], { initial: true });
    clock += 15 * MIN - 1;
    expect(locks.tick()).toEqual({ closed: [], allClosed: false });
    clock += 1;
    expect(locks.tick()).toEqual({ closed: ["p1"], allClosed: false });
    clock += 10 * MIN;
    locks.touch("p2");
    locks.touch("p1");
    expect(locks.isOpen("p1")).toBe(false);
    clock += 30 * MIN;
    expect(locks.tick()).toEqual({ closed: ["p2"], allClosed: true });
  });

  it("takes a new default only when it is a valid number of minutes", () => {
    locks.setUnits([personal], { initial: true });
    for (const bad of [0, 50_000, 2.5, "10", Number.NaN]) locks.setDefaultMinutes(bad);
    expect(locks.settingsFor("p1").lockMinutes).toBe(15);
    locks.setDefaultMinutes(43_200);
    expect(locks.settingsFor("p1").lockMinutes).toBe(43_200);
    locks.setDefaultMinutes(1);
    clock += MIN;
    expect(locks.tick().closed).toEqual(["p1"]);
  });

  it("close answers whether anything stays open", () => {
    locks.setUnits([personal, personal2], { initial: true });
    expect(locks.close("p1")).toEqual({ allClosed: false });
    expect(locks.close("p2")).toEqual({ allClosed: true });
  });
});

describe("proofs", () => {
  beforeEach(() => {
    locks.setUnits([personal, sharedVault, ownPassword], { initial: true });
  });

  it("opens an ordinary unit with the vault master key and resets the count", async () => {
    expect(await locks.open("s1", { vmk: new Uint8Array(32).fill(8) })).toEqual({ ok: false, wrong: 1, lockAll: false });
    expect(await locks.open("s1", { vmk: VMK.slice(0, 16) })).toEqual({ ok: false, wrong: 2, lockAll: false });
    expect(await locks.open("s1", { vmk: new Uint8Array(VMK) })).toEqual({ ok: true });
    expect(locks.snapshot()).toEqual({ open: { p1: clock, s1: clock }, wrong: 0 });
  });

  it("closes everything on the fifth wrong proof in a row, and keeps counting", async () => {
    const answers = [];
    for (let i = 0; i < 6; i++) answers.push(await locks.open("s1", {}));
    expect(answers.map((a) => [a.wrong, a.lockAll])).toEqual([
      [1, false],
      [2, false],
      [3, false],
      [4, false],
      [5, true],
      [6, true],
    ]);
    expect(openIds()).toEqual([]);
  });

  it("an own-password vault: {} asks for its password without counting; a wrong password counts", async () => {
    expect(await locks.open("o1", {})).toEqual({ ok: false, needsVaultPassword: true, wrong: 0, lockAll: false });
    expect(await locks.open("o1", { vmk: VMK })).toEqual({ ok: false, needsVaultPassword: true, wrong: 0, lockAll: false });
    expect(await locks.open("o1", { wrongPassword: true })).toEqual({ ok: false, wrong: 1, lockAll: false });
    expect(await locks.open("o1", { vaultKey: new Uint8Array(32) })).toEqual({ ok: true });
    expect(locks.snapshot().wrong).toBe(0);
    expect(locks.isOpen("o1")).toBe(true);
  });

  it("an unknown unit is refused without counting", async () => {
    expect(await locks.open("nope", { vmk: VMK })).toEqual({ ok: false, wrong: 0, lockAll: false });
  });
});
