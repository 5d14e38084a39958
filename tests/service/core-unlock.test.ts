// Unlocking and locking through the core against the stand-in: offline, a password changed on
// another device, a slow or failing account check, the open session shared by concurrent callers,
// and a lock that takes the keys away before anything else.
import { afterEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { deriveLoginKeys, newKdfParams, wrapWithKey } from "../../web/crypto";
import type { DocumentsContext, UnlockedContext } from "../../web/core";
import { answerOf, coreAccount, coreRig, signInByCode, type CoreRig } from "./core-harness";
import { useStandIn } from "./harness";
import type { AccountFixture } from "./standin/fixture";
import { hashAuthKey } from "./standin/state";
import { addTenant } from "./standin/tenants";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();
// Realtime events cross a real socket; a loaded machine may take a while.
const PATIENCE = { timeout: 10_000 };

afterEach(() => {
  vi.useRealTimers();
});

const PASSWORD = "Kim's long master password";

async function lockedKim(options: Parameters<typeof coreRig>[0] = {}): Promise<{ kim: AccountFixture; rig: CoreRig; ctx: () => DocumentsContext }> {
  const { service } = scenario;
  const kim = await coreAccount(service, { email: "kim@example.org", password: PASSWORD, phone: true });
  let ctx: DocumentsContext | undefined;
  const rig = coreRig({ documents: (context) => ((ctx = context), new Map()), ...options });
  await signInByCode(rig.core, service, kim);
  await rig.core.lock();
  return { kim, rig, ctx: () => ctx! };
}

// The master password changed on another device: a new salt and the same vault master key under a new key.
async function changePassword(service: StandIn, kim: AccountFixture, password: string): Promise<void> {
  const kdf = await newKdfParams({ alg: "argon2id13", opslimit: kim.kdf.opslimit, memlimit: kim.kdf.memlimit });
  const { authKey, kek } = await deriveLoginKeys(password, kdf);
  const stored = service.state.account(kim.id);
  stored.record = { ...stored.record, kdf, wrappedVmk: await wrapWithKey(kim.vmk, kek) };
  stored.authKeyHash = hashAuthKey(Buffer.from(authKey, "base64url"));
  service.canaries.add("new master password", password);
  service.canaries.add("new kek", kek);
}

describe("unlock with the master password", () => {
  it("opens the session, renews the PIN record and reads the service's account record", async () => {
    const { rig, kim } = await lockedKim();
    await rig.local.set({ deviceUnlock: { userId: kim.id, failures: 3, since: 1 } });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    expect(await answerOf(rig.core, { type: "unlock", password: PASSWORD })).toMatchObject({ state: "unlocked", online: true });
    expect(rig.local.data.get("deviceUnlock")).toMatchObject({ failures: 0, since: expect.any(Number) });
    expect((rig.local.data.get("deviceUnlock") as { since: number }).since).toBeGreaterThan(1);
    expect(scenario.service.log.count("GET /api/me")).toBeGreaterThan(0);
  });

  it("unlocks from the stored record while offline", async () => {
    const { rig } = await lockedKim();
    rig.network.offline = true;
    expect(await answerOf(rig.core, { type: "unlock", password: PASSWORD })).toMatchObject({ state: "unlocked", online: false });
  });

  it.each([
    ["a wrong password", "not Kim's password", { status: 401, code: "bad_password" }],
    ["an empty password", "", { status: 500, code: "BAD_PASSWORD" }],
  ])("refuses %s and stays locked", async (_name, password, error) => {
    const { rig } = await lockedKim();
    expect(await rig.core.handle({ type: "unlock", password })).toEqual({ ok: false, error });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    expect(rig.session.data.has("unlocked")).toBe(false);
  });

  it("answers signed_out without an account", async () => {
    expect(await coreRig().core.handle({ type: "unlock", password: PASSWORD })).toEqual({ ok: false, error: { status: 401, code: "signed_out" } });
  });

  it("tells a password changed elsewhere apart: old online, new, then old offline", async () => {
    const { service } = scenario;
    const { rig, kim } = await lockedKim();
    await changePassword(service, kim, "Kim's new master password");

    // The old password opens the stored record but not the service's changed one.
    expect(await rig.core.handle({ type: "unlock", password: PASSWORD })).toEqual({ ok: false, error: { status: 401, code: "bad_password" } });
    // The new one does not open the stored record, and the service's salt has changed.
    expect(await rig.core.handle({ type: "unlock", password: "Kim's new master password" })).toEqual({
      ok: false,
      error: { status: 409, code: "password_changed" },
    });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    rig.network.offline = true;
    expect(await answerOf(rig.core, { type: "unlock", password: PASSWORD })).toMatchObject({ state: "unlocked" });
  });

  it("takes a changed record that the same password opens", async () => {
    const { service } = scenario;
    const { rig, kim } = await lockedKim();
    const stored = service.state.account(kim.id);
    stored.record = { ...stored.record, wrappedVmk: await wrapWithKey(kim.vmk, kim.kek) };
    expect(await answerOf(rig.core, { type: "unlock", password: PASSWORD })).toMatchObject({ state: "unlocked" });
    expect((rig.local.data.get("account") as { record: unknown }).record).toEqual(stored.record);
  });

  it("fails with the service's error when the account check fails otherwise, and stays locked", async () => {
    const { service } = scenario;
    const { rig } = await lockedKim();
    service.faults.set("GET /api/me", { kind: "status", status: 500, json: { error: "server_error" } });
    expect(await rig.core.handle({ type: "unlock", password: PASSWORD })).toEqual({ ok: false, error: { status: 500, code: "server_error" } });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
  });

  it("completes at 3 seconds when the account check does not answer", async () => {
    const { service } = scenario;
    const { rig } = await lockedKim();
    const hang = service.faults.hang("GET /api/me");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let settled = false;
    const unlocking = answerOf(rig.core, { type: "unlock", password: PASSWORD }).finally(() => (settled = true));
    await hang.waitHeld(1);
    await vi.advanceTimersByTimeAsync(2_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await unlocking).toMatchObject({ state: "unlocked" });
    vi.useRealTimers();
    hang.release();
  });
});

describe("the open session", () => {
  it("is one object for callers that ask at the same time, and 423 while locked", async () => {
    const { rig, ctx } = await lockedKim();
    await expect(ctx().ensureOpen()).rejects.toMatchObject({ status: 423, code: "locked" });
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const [one, two] = await Promise.all([ctx().ensureOpen(), ctx().ensureOpen()]);
    expect(one).toBe(two);
  });

  it("is shared by concurrent openings after a reload of the context", async () => {
    const { rig, ctx } = await lockedKim();
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    let reloaded: DocumentsContext | undefined;
    const again = coreRig({ local: rig.local, cache: rig.cache, documents: (c) => ((reloaded = c), new Map()) });
    await again.session.set({ unlocked: rig.session.data.get("unlocked") });
    const [one, two] = await Promise.all([reloaded!.ensureOpen(), reloaded!.ensureOpen()]);
    expect(one).toBe(two);
    expect(one).not.toBe(await ctx().ensureOpen());
  });
});

describe("lock", () => {
  it("takes the keys away before it asks the service anything", async () => {
    const { service } = scenario;
    const { rig, ctx } = await lockedKim();
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const hang = service.faults.hang("GET /api/me");
    const locking = rig.core.lock();
    await hang.waitHeld(1);
    expect(rig.session.data.has("unlocked")).toBe(false);
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    await expect(ctx().ensureOpen()).rejects.toMatchObject({ status: 423 });
    hang.release();
    expect(await locking).toMatchObject({ state: "locked" });
  });

  it("finishes within 3 seconds without an answer and leaves the phone flag as it was", async () => {
    const { service } = scenario;
    const { rig } = await lockedKim();
    expect(rig.local.data.get("phoneUnlock")).toBe(true);
    await rig.local.set({ phoneUnlock: false });
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const hang = service.faults.hang("GET /api/me");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const locking = rig.core.lock();
    await hang.waitHeld(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(await locking).toMatchObject({ state: "locked", phoneUnlock: false });
    vi.useRealTimers();
    hang.release();
  });

  it("stores the phone flag the service tells while it answers", async () => {
    const { rig } = await lockedKim();
    expect(await rig.core.status()).toMatchObject({ phoneUnlock: true });
  });
});

describe("tick", () => {
  it("runs one at a time: a second tick meanwhile answers the first one's result", async () => {
    const { rig } = await lockedKim();
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const first = rig.core.tick();
    const second = rig.core.tick();
    expect(second).toBe(first);
    expect(await first).toBe("open");
    expect(await rig.core.tick()).toBe("open");
  });
});

describe("realtime", () => {
  it("signs the device out as revoked when the service removes it", async () => {
    const { service } = scenario;
    const { rig, ctx } = await lockedKim({ WebSocket });
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const context: UnlockedContext = await ctx().ensureOpen();
    await vi.waitFor(() => expect(context.realtime?.connected).toBe(true), PATIENCE);
    service.state.revokeDevice((rig.local.data.get("device") as { deviceId: string }).deviceId);
    await vi.waitFor(async () => expect(await rig.core.status()).toMatchObject({ state: "signed_out", reason: "revoked" }), PATIENCE);
  });

  it("takes the organisation's policy after opening and again when the service says it changed", async () => {
    const { service } = scenario;
    const { rig, ctx, kim } = await lockedKim({ WebSocket });
    const org = await addTenant(service, [kim]);
    await org.publish({ version: 1, clipClearSeconds: 15 });
    await answerOf(rig.core, { type: "unlock", password: PASSWORD });
    const context = await ctx().ensureOpen();
    await vi.waitFor(() => expect(context.policy.clipClearSeconds).toBe(15), PATIENCE);
    await vi.waitFor(() => expect(context.realtime?.connected).toBe(true), PATIENCE);
    await org.publish({ version: 2, clipClearSeconds: 12 });
    await vi.waitFor(() => expect(context.policy.clipClearSeconds).toBe(12), PATIENCE);
  });
});
