// Audit batches checked by the stand-in with its own framing code, and the organisation policy:
// trusted on first use, pinned in a sealed record on the service, kept when the service offers
// something that does not verify.
import { describe, expect, it } from "vitest";
import { decryptJson, encryptJson, signAuditBatch } from "../../web/crypto";
import {
  auditEvent,
  sendAuditEvents,
  readTenantPin,
  resolvePolicy,
  tenantPinContext,
  defaultPolicy,
} from "../../web/service";
import { useStandIn } from "./harness";
import { registeredDevice, type SignedInDevice } from "./signed-in";
import { addAccount, type AccountFixture } from "./standin/fixture";
import { auditLog } from "./standin/routes/audit";
import type { StandIn } from "./standin/server";
import { addTenant, signPolicy, tenantTables } from "./standin/tenants";

const scenario = useStandIn();

async function kimDevice(service: StandIn): Promise<{ kim: AccountFixture; laptop: SignedInDevice }> {
  const kim = await addAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
  return { kim, laptop: await registeredDevice(service, kim, "Kim's laptop") };
}

describe("audit batches", () => {
  it("the stand-in takes a batch signed by the sending device, with custom field names reported as custom_N", async () => {
    const { service } = scenario;
    const { laptop } = await kimDevice(service);
    const now = Date.UTC(2026, 5, 1, 12, 0, 0, 250);
    const events = [
      auditEvent("item.copy", "item-1", "password", now),
      auditEvent("item.fill", "item-1", "custom:2", now),
      auditEvent("item.send", "item-2", "x".repeat(70), now),
    ];
    expect(await sendAuditEvents(laptop.http, { self: laptop, events })).toBe(3);
    expect(auditLog(service.state).map((e) => [e.deviceId, e.action, e.field, e.at])).toEqual([
      [laptop.deviceId, "item.copy", "password", "2026-06-01T12:00:00.250Z"],
      [laptop.deviceId, "item.fill", "custom_2", "2026-06-01T12:00:00.250Z"],
      [laptop.deviceId, "item.send", "x".repeat(64), "2026-06-01T12:00:00.250Z"],
    ]);
  });

  it("the stand-in refuses batches whose signature or form is wrong", async () => {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    const text = JSON.stringify([auditEvent("item.copy", "item-1", "password", Date.now())]);
    const signed = await signAuditBatch(laptop.device, laptop.deviceId, text);
    const raw = [{ action: "item.copy", itemId: "item-1", field: "custom:2", at: new Date().toISOString() }];
    const rawText = JSON.stringify(raw);
    const cases: [string, Record<string, string>, number, string][] = [
      ["signed by another device", { deviceId: laptop.deviceId, events: text, signature: await signAuditBatch(desktop.device, laptop.deviceId, text) }, 400, "bad_signature"],
      ["text changed after signing", { deviceId: laptop.deviceId, events: `${text} `, signature: signed }, 400, "bad_signature"],
      ["another device's batch", { deviceId: desktop.deviceId, events: text, signature: await signAuditBatch(desktop.device, desktop.deviceId, text) }, 403, "not_this_device"],
      ["a field name with a colon", { deviceId: laptop.deviceId, events: rawText, signature: await signAuditBatch(laptop.device, laptop.deviceId, rawText) }, 400, "bad_events"],
    ];
    for (const [why, body, status, code] of cases) {
      const error = await laptop.http.post("/api/audit/events", body).then(
        () => undefined,
        (e: unknown) => e,
      );
      expect([why, error]).toMatchObject([why, { status, code }]);
    }
    expect(auditLog(service.state)).toEqual([]);
  });
});

describe("organisation policy", () => {
  it("an account without organisation resolves to the defaults and stores no pin", async () => {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const tenant = await readTenantPin(laptop.http, { vmk: kim.vmk });
    expect(tenant).toBeNull();
    expect(await resolvePolicy(laptop.http, tenant, { vmk: kim.vmk })).toEqual({ policy: defaultPolicy(), source: "none" });
    expect(service.log.routes().filter((r) => r?.includes("tenant"))).toEqual(["GET /api/tenant/keys"]);
  });

  it("pins the first key, then every newer policy; an equal version is taken but not pinned again", async () => {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const org = await addTenant(service, [kim]);
    const resolve = async () => resolvePolicy(laptop.http, await readTenantPin(laptop.http, { vmk: kim.vmk }), { vmk: kim.vmk });
    const pinWrites = () => service.log.count("PUT /api/me/tenant-pin");

    // No policy yet: the key alone is pinned.
    expect(await resolve()).toEqual({ policy: defaultPolicy(), source: "none" });
    expect(pinWrites()).toBe(1);

    const v1 = await org.publish({ version: 1, minLength: 16, requireClasses: ["symbols", "lower"], clipClearSeconds: 5 });
    expect(await resolve()).toEqual({
      policy: { ...defaultPolicy(), version: 1, minLength: 16, requireClasses: ["lower", "symbols"] },
      source: "server",
    });
    expect(pinWrites()).toBe(2);
    const sealed = tenantTables(service.state).pins.get(kim.id)!;
    expect(await decryptJson(kim.vmk, tenantPinContext(org.id), sealed)).toEqual({
      signPublicKey: Buffer.from(org.tenant.signKeyPair.publicKey).toString("base64url"),
      policy: v1,
    });

    await org.publish({ version: 2, minWords: 6 });
    expect(await resolve()).toMatchObject({ policy: { version: 2, minWords: 6, minLength: 0 }, source: "server" });
    expect(pinWrites()).toBe(3);
    await org.publish({ version: 2, minWords: 7 });
    expect(await resolve()).toMatchObject({ policy: { version: 2, minWords: 7 }, source: "server" });
    expect(pinWrites()).toBe(3);
  });

  it("keeps the pinned policy on a rollback, a bad signature, a missing policy or a changed key", async () => {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const org = await addTenant(service, [kim]);
    const resolve = async () => resolvePolicy(laptop.http, await readTenantPin(laptop.http, { vmk: kim.vmk }), { vmk: kim.vmk });
    const v3 = await org.publish({ version: 3, minLength: 12 });
    await org.publish({ version: 5, minLength: 20 });
    expect(await resolve()).toMatchObject({ source: "server", policy: { version: 5 } });
    const pinned = { policy: { ...defaultPolicy(), version: 5, minLength: 20 }, source: "pinned" };

    const forged = await signPolicy(org.id, { version: 6, minLength: 0 }, await org.otherKey());
    const cases: [string, Parameters<typeof org.serve>[0], string][] = [
      ["an older version", v3, "rollback"],
      ["signed by another key", forged, "bad_signature"],
      ["changed after signing", { policy: { version: 6, minLength: 0 }, signature: v3.signature }, "bad_signature"],
      ["not a signed policy", { policy: "v7", signature: "x" }, "bad_signature"],
      ["none served", null, "missing"],
    ];
    for (const [why, served, problem] of cases) {
      org.serve(served);
      expect([why, await resolve()]).toEqual([why, { ...pinned, problem }]);
    }
    expect(service.log.count("PUT /api/me/tenant-pin")).toBe(2);

    // A new organisation key is never trusted silently, and the policy is not even fetched.
    await org.publish({ version: 9, minLength: 30 });
    await org.rotateKey();
    const before = service.log.count("GET /api/tenant/policy");
    const tenant = await readTenantPin(laptop.http, { vmk: kim.vmk });
    expect(tenant?.keyChanged).toBe(true);
    expect(await resolvePolicy(laptop.http, tenant, { vmk: kim.vmk })).toEqual({ ...pinned, problem: "key_changed" });
    expect(service.log.count("GET /api/tenant/policy")).toBe(before);
  });

  it("a changed key with nothing pinned keeps the defaults; a pin that does not open is replaced by the current key", async () => {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const org = await addTenant(service, [kim]);
    expect((await readTenantPin(laptop.http, { vmk: kim.vmk }))?.keyChanged).toBe(false);
    await org.rotateKey();
    const changed = await readTenantPin(laptop.http, { vmk: kim.vmk });
    expect(await resolvePolicy(laptop.http, changed, { vmk: kim.vmk })).toEqual({
      policy: defaultPolicy(),
      source: "none",
      problem: "key_changed",
    });

    // The sealed pin of another organisation (wrong context) does not open here.
    const other = await addTenant(service, []);
    tenantTables(service.state).pins.set(kim.id, await encryptJson(kim.vmk, tenantPinContext(other.id), { signPublicKey: "x", policy: null }));
    const repinned = await readTenantPin(laptop.http, { vmk: kim.vmk });
    expect(repinned).toMatchObject({ tenantId: org.id, keyChanged: false, pin: { policy: null } });
    expect(repinned?.pin.signPublicKey).toBe(Buffer.from(org.tenant.signKeyPair.publicKey).toString("base64url"));
  });
});
