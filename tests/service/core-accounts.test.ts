// Which account the device ends up with: signing in again to the same one or to another, failures
// inside the last step, an abandoned sign-in to another service, and an automatic sign-out for
// "expired" that keeps the changes waiting to be sent.
import { describe, expect, it } from "vitest";
import type { DocumentsContext } from "../../web/core";
import { answerOf, coreAccount, coreRig, signInByCode, memoryStore } from "./core-harness";
import { useStandIn } from "./harness";
import { clientOf } from "./signed-in";
import { addDevice } from "./standin/fixture";
import { startStandIn } from "./standin/server";
import { createFolder, createVault } from "./vault-scenario";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { vaultData } from "./standin/vault-data";

const scenario = useStandIn();

function storedDeviceId(local: { data: Map<string, unknown> }): string {
  return (local.data.get("device") as { deviceId: string }).deviceId;
}

describe("signing in again", () => {
  it("to the same account from the locked state keeps the device, the record cache and the PIN", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const removed: string[] = [];
    const rig = coreRig({ keystore: { get: async () => "entry", set: async () => undefined, remove: async () => void removed.push("entry") } });
    await signInByCode(rig.core, service, kim);
    // The first sign-in on the device forgets any PIN left behind.
    expect(removed.splice(0)).toEqual(["entry"]);
    const deviceId = storedDeviceId(rig.local);
    await rig.core.lock();
    await rig.local.set({ deviceUnlock: { userId: kim.id, failures: 0, since: 1 } });
    await rig.cache.put("marker", "kept");

    expect(await signInByCode(rig.core, service, kim)).toMatchObject({ state: "unlocked", pin: true });
    expect(storedDeviceId(rig.local)).toBe(deviceId);
    expect(await rig.cache.get("marker")).toBe("kept");
    expect(removed).toEqual([]);
    expect(service.log.count("POST /api/devices")).toBe(1);
  });

  it("to the same account registers a new device when the service removed the old one", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const rig = coreRig();
    await signInByCode(rig.core, service, kim);
    const first = storedDeviceId(rig.local);
    await rig.core.lock();
    service.state.revokeDevice(first);
    await signInByCode(rig.core, service, kim);
    expect(storedDeviceId(rig.local)).not.toBe(first);
    expect(service.log.count("POST /api/devices")).toBe(2);
  });

  it("to another account clears the record cache and the PIN and registers a new device", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const lee = await coreAccount(service, { email: "lee@example.org", password: "Lee's long master password" });
    const removed: string[] = [];
    const rig = coreRig({ keystore: { get: async () => "entry", set: async () => undefined, remove: async () => void removed.push("entry") } });
    await signInByCode(rig.core, service, kim);
    removed.splice(0);
    const kimDevice = storedDeviceId(rig.local);
    await rig.local.set({ deviceUnlock: { userId: kim.id, failures: 0, since: 1 } });
    await rig.cache.put("marker", "Kim's");

    // From the unlocked state: Kim's open session must not serve Lee.
    const status = await signInByCode(rig.core, service, lee);
    expect(status).toMatchObject({ state: "unlocked", email: lee.email, pin: false });
    expect(storedDeviceId(rig.local)).not.toBe(kimDevice);
    expect(service.state.devices.get(storedDeviceId(rig.local))).toMatchObject({ userId: lee.id });
    expect(await rig.cache.get("marker")).toBeUndefined();
    expect(rig.local.data.has("deviceUnlock")).toBe(false);
    expect(removed).toEqual(["entry"]);
    let context: Awaited<ReturnType<DocumentsContext["ensureOpen"]>> | undefined;
    const lees = coreRig({ local: rig.local, cache: rig.cache, documents: (ctx) => new Map([["open", async () => (context = await ctx.ensureOpen())]]) });
    await lees.session.set({ unlocked: rig.session.data.get("unlocked") });
    await answerOf(lees.core, { type: "open" });
    expect(context!.account.userId).toBe(lee.id);
  });
});

describe("a failure inside the last step", () => {
  it.each([
    ["the device tokens", "POST /api/devices/:id/tokens"],
    ["the device registration", "POST /api/devices"],
  ])("at %s stores nothing, ends the cookie session and leaves the state signed out", async (_name, route) => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const rig = coreRig();
    await answerOf(rig.core, { type: "signIn", server: service.origin, email: kim.email, password: kim.password });
    service.faults.set(route, { kind: "status", status: 500, json: { error: "boom" } }, 1);
    expect(await rig.core.handle({ type: "signInCode", code: kim.code() })).toEqual({ ok: false, error: { status: 500, code: "boom" } });
    expect([...rig.local.data.keys()]).toEqual(["server"]);
    expect([...rig.session.data.keys()]).toEqual([]);
    expect(service.log.count("POST /api/logout")).toBe(1);
    expect(rig.fetch.jar.names(service.origin)).toEqual([]);
    expect(await rig.core.status()).toMatchObject({ state: "signed_out" });
  });

  it("falls back to locked when an account was stored before", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const rig = coreRig();
    await signInByCode(rig.core, service, kim);
    await rig.core.lock();
    const before = structuredClone([...rig.local.data]);
    await answerOf(rig.core, { type: "signIn", server: service.origin, email: kim.email, password: kim.password });
    service.faults.set("POST /api/devices/:id/tokens", { kind: "status", status: 503, json: { error: "busy" } }, 1);
    expect(await rig.core.handle({ type: "signInCode", code: kim.code() })).toMatchObject({ ok: false, error: { status: 503 } });
    expect([...rig.local.data]).toEqual(before);
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
  });
});

describe("an abandoned sign-in to another service", () => {
  it("does not re-point the stored account: the next unlock reaches only the account's own service", async () => {
    const { service } = scenario;
    const other = await startStandIn({ clock: scenario.clock });
    try {
      const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
      const elsewhere = await coreAccount(other, { email: "kim@example.org", password: "Kim's long master password" });
      const rig = coreRig();
      await signInByCode(rig.core, service, kim);
      await rig.core.lock();

      // "Sign in again" on the unlock screen, to the other service; then abandoned.
      expect(await answerOf(rig.core, { type: "signIn", server: other.origin, email: elsewhere.email, password: elsewhere.password })).toMatchObject({
        state: "code",
        server: other.origin,
      });
      expect(rig.local.data.get("server")).toBe(service.origin);
      expect(await rig.core.cancelSignIn()).toMatchObject({ state: "locked", server: service.origin });

      const before = other.log.entries.length;
      expect(await answerOf(rig.core, { type: "unlock", password: kim.password })).toMatchObject({ state: "unlocked", server: service.origin });
      expect(other.log.entries.slice(before)).toEqual([]);
      expect(other.log.entries.some((e) => e.headers.authorization !== undefined)).toBe(false);
      expect(service.log.count("GET /api/me")).toBeGreaterThan(0);
    } finally {
      await other.close();
    }
  });

  it("remembers the entered server at once when no account is stored", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const rig = coreRig();
    await answerOf(rig.core, { type: "signIn", server: service.origin, email: kim.email, password: kim.password });
    expect(await rig.core.cancelSignIn()).toMatchObject({ state: "signed_out", server: service.origin });
  });
});

describe("an automatic sign-out for expired", () => {
  it("keeps the waiting changes, and signing in to the same account again sends them", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const seeder = { account: kim, http: clientOf(service, await addDevice(service, kim)) };
    const vault = await createVault(seeder, "Personal");
    const folder = await createFolder(seeder, vault, "Logins");

    let ctx: DocumentsContext | undefined;
    const rig = coreRig({ documents: (context) => ((ctx = context), new Map()) });
    await signInByCode(rig.core, service, kim);

    // Saved while the service refuses item writes: the change waits in the outbox.
    service.faults.set("PUT /api/items/:id", { kind: "drop" });
    const context = await ctx!.ensureOpen();
    const itemId = await context.client.save({ folderId: folder.id, value: { v: 2, type: "login", title: "Waiting mail" } });
    await context.client.sync().catch(() => undefined);
    expect(context.client.pendingCount).toBe(1);
    service.faults.clear("PUT /api/items/:id");
    await rig.core.lock();

    // The device's session is refused: the next unlock signs it out as "expired".
    service.faults.set("POST /api/token/refresh", { kind: "status", status: 401, json: { error: "bad_refresh" } });
    service.state.expireAccess(storedDeviceId(rig.local));
    expect(await rig.core.handle({ type: "unlock", password: kim.password })).toEqual({ ok: false, error: { status: 401, code: "expired" } });
    expect(await rig.core.status()).toMatchObject({ state: "signed_out", reason: "expired" });
    expect(vaultData(service.state).items.has(itemId)).toBe(false);
    service.faults.clear("POST /api/token/refresh");

    await signInByCode(rig.core, service, kim);
    const reopened = await ctx!.ensureOpen();
    await reopened.client.sync();
    expect(vaultData(service.state).items.has(itemId)).toBe(true);
    expect(reopened.client.pendingCount).toBe(0);
  });

  it("does not keep the record cache when the service removed the device", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const rig = coreRig();
    await signInByCode(rig.core, service, kim);
    await rig.core.lock();
    await rig.cache.put("marker", "x");
    service.state.revokeDevice(storedDeviceId(rig.local));
    expect(await rig.core.handle({ type: "unlock", password: kim.password })).toEqual({ ok: false, error: { status: 401, code: "revoked" } });
    expect(await rig.core.status()).toMatchObject({ state: "signed_out", reason: "revoked" });
    expect(await rig.cache.get("marker")).toBeUndefined();
    expect(rig.local.data.has("keptCacheUser")).toBe(false);
  });

  it("clears a kept cache when another account signs in", async () => {
    const { service } = scenario;
    const lee = await coreAccount(service, { email: "lee@example.org", password: "Lee's long master password" });
    const rig = coreRig({ local: memoryStore({ keptCacheUser: "someone-else" }), cache: createMemoryRecordStore([["marker", "x"]]) });
    await signInByCode(rig.core, service, lee);
    expect(await rig.cache.get("marker")).toBeUndefined();
    expect(rig.local.data.has("keptCacheUser")).toBe(false);
  });
});
