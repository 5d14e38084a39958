// Units through the core against the stand-in: listing, pictures, opening with each proof (five wrong
// proofs of any kind lock the app), closing, and the per-unit lock preferences.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { deriveFromPassword, encryptJson, MIN_MEMLIMIT, MIN_OPSLIMIT, newKdfParams, randomKey, wrapWithKey } from "../../web/crypto";
import type { LockPrefs, UnitRow } from "../../web/core";
import { vaultArtFor, vaultArtNames } from "../../web/items";
import { answerOf } from "./core-harness";
import { PIN_PASSWORD, homeVault, signedInKim, type PinRig } from "./core-pin-rig";
import { useStandIn } from "./harness";
import type { AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";
import { vaultData } from "./standin/vault-data";
import { addPasswordVault, createFolder, createVault, shareFolderWith, shareVaultWith, signedIn, type SignedIn } from "./vault-scenario";

const scenario = useStandIn();
const TAX_PASSWORD = "tax password";

interface UnitIds {
  home: string;
  team: string;
  taxes: string;
}

async function passwordVault(service: StandIn, kim: AccountFixture, name: string): Promise<string> {
  return (await addPasswordVault(service, kim, name, TAX_PASSWORD)).id;
}

/** Kim signed in with a personal vault (open), another vault, an own-password vault and a folder shared with her. */
async function kimWithUnits(): Promise<{ rig: PinRig; ids: UnitIds }> {
  const { service } = scenario;
  const ids: UnitIds = { home: "", team: "", taxes: "" };
  const rig = await signedInKim(service, async (kim) => {
    ids.home = await homeVault(service, kim);
    ids.taxes = await passwordVault(service, kim, "Taxes");
    const ana = await signedIn(service, "ana@example.org");
    const team = await createVault(ana, "Team");
    await shareVaultWith(service, team, { account: kim } as SignedIn);
    ids.team = team.id;
    const folder = await createFolder(ana, await createVault(ana, "Ana's"), "For Kim");
    await shareFolderWith(service, folder, { account: kim } as SignedIn, "read");
  });
  return { rig, ids };
}

const rows = (rig: PinRig, message: Record<string, unknown>) => answerOf<UnitRow[]>(rig.core, message);
const row = (list: UnitRow[], id: string) => list.find((r) => r.id === id)!;

async function code(rig: PinRig, message: Record<string, unknown>): Promise<string> {
  const answer = await rig.core.handle(message);
  return answer.ok ? "ok" : `${answer.error.status} ${answer.error.code}`;
}

const wrongTries = (rig: PinRig) => (rig.session.data.get("units") as { wrong: number } | undefined)?.wrong;

describe("units", () => {
  it("lists every unit with its name, state, picture and lock preferences", async () => {
    const { rig, ids } = await kimWithUnits();
    const list = await rows(rig, { type: "units" });
    expect(list.map((r) => r.id).sort()).toEqual([ids.home, ids.team, ids.taxes, "shared"].sort());
    expect(row(list, ids.home)).toEqual({ id: ids.home, name: "Home", closed: false, locked: false, art: vaultArtFor(ids.home, null), lockMinutes: 15, openOnUnlock: true });
    expect(row(list, ids.team)).toMatchObject({ name: "Team", closed: true, openOnUnlock: false });
    expect(row(list, ids.taxes)).toMatchObject({ name: "Taxes", closed: true, locked: true, openOnUnlock: false });
    expect(row(list, "shared")).toMatchObject({ name: "", closed: true });
    const prefs = await answerOf<LockPrefs>(rig.core, { type: "lockPrefs" });
    expect(prefs.defaultMinutes).toBe(15);
    expect(prefs.units.find((u) => u.id === "shared")).toEqual({ id: "shared", name: "Shared with me", lockMinutes: 15, openOnUnlock: false, locked: false });
  });

  it("answers bad arguments and a locked app as the table says", async () => {
    const { rig, ids } = await kimWithUnits();
    const cases: [Record<string, unknown>, string][] = [
      [{ type: "vaultArt", unitId: ids.home, key: "no-such-picture" }, "400 bad_request"],
      [{ type: "vaultArt", unitId: 7 }, "400 bad_request"],
      [{ type: "vaultArt", unitId: "no-such-unit", key: vaultArtNames[0] }, "404 not_found"],
      [{ type: "openUnit" }, "400 bad_request"],
      [{ type: "openUnit", unitId: ids.team }, "400 bad_request"],
      [{ type: "openUnit", unitId: ids.taxes, password: PIN_PASSWORD }, "409 vault_password_needed"],
      [{ type: "openUnit", unitId: ids.taxes, vaultPassword: "wrong" }, "401 bad_vault_password"],
      [{ type: "openUnit", unitId: ids.team, pin: "123456" }, "409 no_pin"],
      [{ type: "setLockPrefs", units: { [ids.home]: { lockMinutes: 0, openOnUnlock: true } } }, "400 bad_request"],
      [{ type: "setLockPrefs", units: { [ids.home]: { lockMinutes: 481, openOnUnlock: true } } }, "400 bad_request"],
      [{ type: "setLockPrefs", units: { [ids.home]: { lockMinutes: 5, openOnUnlock: "yes" } } }, "400 bad_request"],
      [{ type: "setLockPrefs", units: [] }, "400 bad_request"],
    ];
    for (const [message, expected] of cases) expect(await code(rig, message), JSON.stringify(message)).toBe(expected);
    expect((await answerOf<LockPrefs>(rig.core, { type: "lockPrefs" })).units.find((u) => u.id === ids.home)!.lockMinutes).toBe(15);

    await rig.core.lock();
    expect(await code(rig, { type: "vaultArt", unitId: ids.home, key: "nope" })).toBe("400 bad_request");
    for (const type of ["units", "lockPrefs", "closeUnit"]) expect(await code(rig, { type, unitId: ids.home })).toBe("423 locked");
  });

  it("opens units with the vault password, the master password and the PIN", async () => {
    const { rig, ids } = await kimWithUnits();
    let list = await rows(rig, { type: "openUnit", unitId: ids.taxes, vaultPassword: TAX_PASSWORD });
    expect(row(list, ids.taxes).closed).toBe(false);
    expect(Object.keys(rig.session.data.get("vaultKeys") as object)).toEqual([ids.taxes]);
    list = await rows(rig, { type: "openUnit", unitId: ids.team, password: PIN_PASSWORD });
    expect(row(list, ids.team).closed).toBe(false);
    await answerOf(rig.core, { type: "setPin", pin: "246810" });
    expect(await code(rig, { type: "openUnit", unitId: "shared", pin: "000000" })).toBe("401 bad_pin");
    list = await rows(rig, { type: "openUnit", unitId: "shared", pin: "246810" });
    expect(row(list, "shared").closed).toBe(false);
  });

  it("five wrong proofs of either kind lock the app; a right one between resets the count", async () => {
    const { rig, ids } = await kimWithUnits();
    expect(await code(rig, { type: "openUnit", unitId: ids.taxes, vaultPassword: "wrong" })).toBe("401 bad_vault_password");
    expect(wrongTries(rig)).toBe(1);
    await rows(rig, { type: "openUnit", unitId: ids.team, password: PIN_PASSWORD });
    expect(wrongTries(rig)).toBe(0);

    for (let i = 0; i < 2; i += 1) expect(await code(rig, { type: "openUnit", unitId: ids.taxes, vaultPassword: "wrong" })).toBe("401 bad_vault_password");
    for (let i = 0; i < 2; i += 1) expect(await code(rig, { type: "openUnit", unitId: "shared", password: "wrong" })).toBe("401 bad_password");
    expect(await rig.core.status()).toMatchObject({ state: "unlocked" });
    expect(await code(rig, { type: "openUnit", unitId: "shared", password: "wrong" })).toBe("401 bad_password");
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    expect(rig.session.data.has("vaultKeys")).toBe(false);
  });

  it("closes units; closing the last open one locks the app", async () => {
    const { rig, ids } = await kimWithUnits();
    const before = await rows(rig, { type: "units" });
    expect(await rows(rig, { type: "closeUnit", unitId: ids.team })).toEqual(before);
    await rows(rig, { type: "openUnit", unitId: ids.team, password: PIN_PASSWORD });
    expect(row(await rows(rig, { type: "closeUnit", unitId: ids.team }), ids.team).closed).toBe(true);
    const last = await rows(rig, { type: "closeUnit", unitId: ids.home });
    expect(last.length === 0 || last.every((r) => r.closed)).toBe(true);
    await expect.poll(async () => (await rig.core.status()).state).toBe("locked");
  });
});

describe("pictures and lock preferences", () => {
  it("chooses and removes a unit's picture", async () => {
    const { rig, ids } = await kimWithUnits();
    const picture = vaultArtNames.find((name) => name !== vaultArtFor(ids.home, null))!;
    expect(row(await rows(rig, { type: "vaultArt", unitId: ids.home, key: picture }), ids.home).art).toBe(picture);
    expect(row(await rows(rig, { type: "vaultArt", unitId: ids.home }), ids.home).art).toBe(vaultArtFor(ids.home, null));
  });

  it("saves lock preferences over the service's copy, keeping the pictures", async () => {
    const { rig, ids } = await kimWithUnits();
    const picture = vaultArtNames[3]!;
    await rows(rig, { type: "vaultArt", unitId: ids.team, key: picture });
    const saved = await answerOf<LockPrefs>(rig.core, {
      type: "setLockPrefs",
      units: { [ids.team]: { lockMinutes: 5, openOnUnlock: true }, "not-listed": { lockMinutes: 480, openOnUnlock: false } },
    });
    expect(saved.units.find((u) => u.id === ids.team)).toMatchObject({ lockMinutes: 5, openOnUnlock: true });
    await answerOf(rig.core, { type: "setLockPrefs", units: { [ids.home]: { lockMinutes: 30, openOnUnlock: true } } });
    const list = await rows(rig, { type: "units" });
    expect(row(list, ids.team)).toMatchObject({ lockMinutes: 5, openOnUnlock: true, art: picture });
    expect(row(list, ids.home).lockMinutes).toBe(30);
  });
});
