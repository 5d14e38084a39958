// The organisation pin this device keeps through the core: once a policy was pinned here, a service
// that drops its sealed pin and serves an older policy, or a policy under another key, is not taken
// as a fresh first use, also after a sign-out and a new sign-in.
import { describe, expect, it, vi } from "vitest";
import type { DocumentsContext } from "../../web/core";
import { answerOf, signInByCode } from "./core-harness";
import { signedInKim } from "./core-pin-rig";
import { useStandIn } from "./harness";
import { addTenant, tenantTables, type TenantFixture } from "./standin/tenants";

const scenario = useStandIn();
const PATIENCE = { timeout: 10_000 };
const DEFAULT_CLIP_SECONDS = 30;

const attacks: [string, (org: TenantFixture) => Promise<unknown>][] = [
  ["an older policy", (org) => org.publish({ version: 1, clipClearSeconds: 40 })],
  ["a policy under another key", async (org) => (await org.rotateKey(), org.publish({ version: 3, clipClearSeconds: 40 }))],
];

describe("the device's organisation pin", () => {
  it.each(attacks)("keeps %s after the service dropped its pin out", async (_name, attack) => {
    const { service } = scenario;
    let ctx: DocumentsContext | undefined;
    let org: TenantFixture | undefined;
    const rig = await signedInKim(
      service,
      async (kim) => {
        org = await addTenant(service, [kim]);
        await org.publish({ version: 2, clipClearSeconds: 12 });
      },
      { documents: (context) => ((ctx = context), new Map()) },
    );
    const first = await ctx!.ensureOpen();
    await vi.waitFor(() => expect(first.policy.clipClearSeconds).toBe(12), PATIENCE);
    expect(rig.local.data.get("tenantPins")).toMatchObject({ [rig.kim.id]: { tenantId: org!.id, version: 2 } });

    await answerOf(rig.core, { type: "signOut" });
    expect(rig.local.data.get("tenantPins")).toMatchObject({ [rig.kim.id]: { version: 2 } });
    tenantTables(service.state).pins.delete(rig.kim.id);
    await attack(org!);
    const read = service.log.count("GET /api/me/tenant-pin");
    const pinned = service.log.count("PUT /api/me/tenant-pin");
    await signInByCode(rig.core, service, rig.kim);
    const second = await ctx!.ensureOpen();
    await vi.waitFor(() => expect(service.log.count("GET /api/me/tenant-pin")).toBeGreaterThan(read), PATIENCE);
    // What is left of the resolution is local but for one policy read; give it that moment.
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(second.policy.clipClearSeconds).toBe(DEFAULT_CLIP_SECONDS);
    // A fresh first use would have sealed a new pin on the service.
    expect(service.log.count("PUT /api/me/tenant-pin")).toBe(pinned);
    expect(rig.local.data.get("tenantPins")).toMatchObject({ [rig.kim.id]: { version: 2 } });
  });
});
