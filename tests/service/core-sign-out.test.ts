// The user's own sign-out: the service is asked to remove this device; the local sign-out happens
// whatever it answers, and the reason tells whether the device may still be listed.
import { describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import type { DocumentsContext } from "../../web/core";
import { coreAccount, coreRig, signInByCode } from "./core-harness";
import { useStandIn } from "./harness";

const scenario = useStandIn();
// Realtime events cross a real socket; a loaded machine may take a while.
const PATIENCE = { timeout: 10_000 };

async function signedInKim(options: Parameters<typeof coreRig>[0] = {}) {
  const kim = await coreAccount(scenario.service, { email: "kim@example.org", password: "Kim's long master password" });
  const rig = coreRig(options);
  await signInByCode(rig.core, scenario.service, kim);
  const deviceId = (rig.local.data.get("device") as { deviceId: string }).deviceId;
  await rig.local.set({ settings: { lockMinutes: 20 }, nativeHost: true, phoneUnlock: true });
  await rig.cache.put("marker", "x");
  return { kim, rig, deviceId };
}

describe("signOut", () => {
  it.each([
    ["unlocked", false],
    ["locked", true],
  ])("while %s removes the device on the service and forgets the account here", async (_name, lockFirst) => {
    const { service } = scenario;
    const { rig, deviceId } = await signedInKim();
    if (lockFirst) await rig.core.lock();
    expect(await rig.core.signOut()).toMatchObject({ state: "signed_out", server: service.origin, reason: null });
    expect(service.state.devices.get(deviceId)?.revokedAt).not.toBeNull();
    expect([...rig.local.data.keys()].sort()).toEqual(["nativeHost", "phoneUnlock", "server", "settings"]);
    expect([...rig.session.data.keys()]).toEqual([]);
    expect(await rig.cache.get("marker")).toBeUndefined();
  });

  it("offline still signs out here, with the reason not_removed", async () => {
    const { service } = scenario;
    const { rig, deviceId } = await signedInKim();
    await rig.core.lock();
    rig.network.offline = true;
    expect(await rig.core.signOut()).toMatchObject({ state: "signed_out", reason: "not_removed" });
    expect(service.state.devices.get(deviceId)?.revokedAt).toBeNull();
  });

  it("counts a device the service already removed as removed", async () => {
    const { service } = scenario;
    const { rig, deviceId } = await signedInKim();
    await rig.core.lock();
    service.state.revokeDevice(deviceId);
    expect(await rig.core.signOut()).toMatchObject({ state: "signed_out", reason: null });
  });

  it("takes a refusal for another reason as not removed", async () => {
    const { service } = scenario;
    const { rig } = await signedInKim();
    await rig.core.lock();
    service.faults.set("POST /api/logout", { kind: "status", status: 503, json: { error: "busy" } });
    expect(await rig.core.signOut()).toMatchObject({ state: "signed_out", reason: "not_removed" });
  });

  it("with the realtime channel open is the user's own sign-out, not a removal", async () => {
    let ctx: DocumentsContext | undefined;
    const { rig } = await signedInKim({ WebSocket, documents: (context) => ((ctx = context), new Map()) });
    const context = await ctx!.ensureOpen();
    await vi.waitFor(() => expect(context.realtime?.connected).toBe(true), PATIENCE);
    expect(await rig.core.signOut()).toMatchObject({ state: "signed_out", reason: null });
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(await rig.core.status()).toMatchObject({ state: "signed_out", reason: null });
  });
});
