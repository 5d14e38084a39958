// Locking on idle: units close at the first tick after their lock time, and the app locks when
// none is left open, also when a session is rebuilt from a snapshot whose units have all expired.
import { describe, expect, it } from "vitest";
import type { DocumentsContext } from "../../web/core";
import { answerOf, coreAccount, coreRig } from "./core-harness";
import { useStandIn } from "./harness";
import { clientOf } from "./signed-in";
import { addDevice } from "./standin/fixture";
import { createFolder, createVault } from "./vault-scenario";

const scenario = useStandIn();
const MINUTE = 60_000;

async function unlockedWithVault() {
  const { service } = scenario;
  const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
  const seeder = { account: kim, http: clientOf(service, await addDevice(service, kim)) };
  await createFolder(seeder, await createVault(seeder, "Personal"), "Logins");
  const clock = { now: Date.now() };
  let ctx: DocumentsContext | undefined;
  const rig = coreRig({ now: () => clock.now, documents: (context) => ((ctx = context), new Map()) });
  await answerOf(rig.core, { type: "signIn", server: service.origin, email: kim.email, password: kim.password });
  await answerOf(rig.core, { type: "signInCode", code: kim.code() });
  expect((await ctx!.ensureOpen()).client.units.filter((u) => !u.closed)).toHaveLength(1);
  return { rig, clock, ctx: () => ctx! };
}

describe("idle locking", () => {
  it("closes the only unit at the first tick after its lock time and locks the app", async () => {
    const { rig, clock } = await unlockedWithVault();
    // Set while unlocked: the open session takes the new default at once.
    await answerOf(rig.core, { type: "setLockMinutes", minutes: 1 });
    clock.now += MINUTE - 1;
    expect(await rig.core.tick()).toBe("open");
    expect(rig.session.data.get("units")).toMatchObject({ open: expect.any(Object) });
    clock.now += 1;
    expect(await rig.core.tick()).toBe("locked");
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    expect(rig.session.data.has("unlocked")).toBe(false);
    expect(rig.session.data.has("units")).toBe(false);
  });

  it("locks when a session is rebuilt from a snapshot whose units have all expired", async () => {
    const { rig, clock } = await unlockedWithVault();
    let later: DocumentsContext | undefined;
    const reload = coreRig({ local: rig.local, cache: rig.cache, now: () => clock.now, documents: (context) => ((later = context), new Map()) });
    await reload.session.set({ unlocked: rig.session.data.get("unlocked"), units: rig.session.data.get("units"), vaultKeys: {} });
    clock.now += 15 * MINUTE;
    await expect(later!.ensureOpen()).rejects.toMatchObject({ status: 423, code: "locked" });
    expect(await reload.core.status()).toMatchObject({ state: "locked" });
  });
});
