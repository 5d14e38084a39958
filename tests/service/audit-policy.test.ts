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
  localDevicePins,
  DEVICE_PINS_KEY,
  type DevicePinStore,
  type LocalKeyValues,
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

// The core's persistent local store, as the pins see it.
function memoryLocal(): LocalKeyValues & { data: Record<string, unknown> } {
  const data: Record<string, unknown> = {};
  return {
    data,
    get: async (keys) => Object.fromEntries(keys.filter((k) => Object.hasOwn(data, k)).map((k) => [k, structuredClone(data[k])])),
    set: async (items) => {
      for (const [key, value] of Object.entries(items)) data[key] = structuredClone(value);
    },
  };
}

describe("organisation policy against a service that rewrites the pin", () => {
  // The device has pinned the organisation's key and accepted version 5; the service then deletes,
  // replaces or replays its sealed copy of the pin. Each must be reported, never taken as a first use.
  async function pinnedAtVersion5() {
    const { service } = scenario;
    const { kim, laptop } = await kimDevice(service);
    const org = await addTenant(service, [kim]);
    const device = localDevicePins(memoryLocal(), kim.id);
    const resolve = async () =>
      resolvePolicy(laptop.http, await readTenantPin(laptop.http, { vmk: kim.vmk, device }), { vmk: kim.vmk, device });
    const v3 = await org.publish({ version: 3, minLength: 12 });
    await resolve();
    const pinV3 = tenantTables(service.state).pins.get(kim.id)!;
    await org.publish({ version: 5, minLength: 20 });
    expect(await resolve()).toMatchObject({ source: "server", policy: { version: 5 } });
    return { service, kim, org, device, resolve, v3, pinV3 };
  }
  type Setup = Awaited<ReturnType<typeof pinnedAtVersion5>>;
  const orgKey = (org: Setup["org"]) => Buffer.from(org.tenant.signKeyPair.publicKey).toString("base64url");
  const V3 = { ...defaultPolicy(), version: 3, minLength: 12 };

  it.each<[string, (s: Setup) => Promise<void>, object]>([
    [
      "the pin deleted and an older policy served",
      async ({ service, kim, org, v3 }) => {
        tenantTables(service.state).pins.delete(kim.id);
        org.serve(v3);
      },
      { policy: defaultPolicy(), source: "none", problem: "rollback" },
    ],
    [
      "the pin deleted and the service's own key presented",
      async ({ service, kim, org }) => {
        tenantTables(service.state).pins.delete(kim.id);
        await org.rotateKey();
        await org.publish({ version: 6, minLength: 0 });
      },
      { policy: defaultPolicy(), source: "none", problem: "key_changed" },
    ],
    [
      "an older pin replayed with its policy",
      async ({ service, kim, org, v3, pinV3 }) => {
        tenantTables(service.state).pins.set(kim.id, pinV3);
        org.serve(v3);
      },
      { policy: V3, source: "pinned", problem: "rollback" },
    ],
    [
      "a pin that does not open, with an older policy",
      async ({ service, kim, org, v3 }) => {
        tenantTables(service.state).pins.set(kim.id, await encryptJson(kim.vmk, tenantPinContext("elsewhere"), { signPublicKey: "x", policy: null }));
        org.serve(v3);
      },
      { policy: defaultPolicy(), source: "none", problem: "rollback" },
    ],
    [
      "a pin of another key, sealed by this account",
      async ({ service, kim, org }) => {
        const other = Buffer.from((await org.otherKey()).publicKey).toString("base64url");
        tenantTables(service.state).pins.set(kim.id, await encryptJson(kim.vmk, tenantPinContext(org.id), { signPublicKey: other, policy: null }));
      },
      { policy: defaultPolicy(), source: "none", problem: "key_changed" },
    ],
  ])("%s: reported, nothing re-pinned", async (_why, attack, expected) => {
    const setup = await pinnedAtVersion5();
    const pinnedKey = orgKey(setup.org);
    await attack(setup);
    const pinWrites = setup.service.log.count("PUT /api/me/tenant-pin");
    expect(await setup.resolve()).toEqual(expected);
    expect(setup.service.log.count("PUT /api/me/tenant-pin")).toBe(pinWrites);
    expect(await setup.device.read()).toEqual({ tenantId: setup.org.id, signPublicKey: pinnedKey, version: 5 });
  });

  it("puts a deleted pin back, under the device's key, once the service serves a policy as new as the device's", async () => {
    const { service, kim, org, device, resolve } = await pinnedAtVersion5();
    tenantTables(service.state).pins.delete(kim.id);
    expect(await resolve()).toEqual({ policy: { ...defaultPolicy(), version: 5, minLength: 20 }, source: "server", problem: "rollback" });
    const sealed = tenantTables(service.state).pins.get(kim.id)!;
    expect(await decryptJson(kim.vmk, tenantPinContext(org.id), sealed)).toMatchObject({ signPublicKey: orgKey(org), policy: { policy: { version: 5 } } });
    await org.publish({ version: 7, minLength: 24 });
    expect(await resolve()).toEqual({ policy: { ...defaultPolicy(), version: 7, minLength: 24 }, source: "server" });
    expect(await device.read()).toMatchObject({ version: 7 });
  });

  it("a fresh device trusts the service's pin on first use and records it", async () => {
    const { service, kim, org } = await pinnedAtVersion5();
    const local = memoryLocal();
    const tabletPins: DevicePinStore = localDevicePins(local, kim.id);
    const tablet = await registeredDevice(service, kim, "Kim's tablet");
    const tenant = await readTenantPin(tablet.http, { vmk: kim.vmk, device: tabletPins });
    expect(tenant).toMatchObject({ keyChanged: false, rolledBack: false, deviceVersion: 5 });
    expect(local.data[DEVICE_PINS_KEY]).toEqual({ [kim.id]: { tenantId: org.id, signPublicKey: orgKey(org), version: 5 } });
  });
});

describe("device pins in the local store", () => {
  it.each<[string, unknown]>([
    ["nothing stored", undefined],
    ["a stored value that is not an object", "pins"],
    ["a record without a key", { u1: { tenantId: "t", version: 1 } }],
    ["a negative version", { u1: { tenantId: "t", signPublicKey: "k", version: -1 } }],
    ["a version that is not whole", { u1: { tenantId: "t", signPublicKey: "k", version: 1.5 } }],
  ])("reads %s as no pin", async (_why, stored) => {
    const local = memoryLocal();
    if (stored !== undefined) local.data[DEVICE_PINS_KEY] = stored;
    expect(await localDevicePins(local, "u1").read()).toBeUndefined();
  });

  it("keeps each account's pin apart, a user id named __proto__ included", async () => {
    const local = memoryLocal();
    await localDevicePins(local, "u1").write({ tenantId: "t1", signPublicKey: "k1", version: 2 });
    await localDevicePins(local, "__proto__").write({ tenantId: "t2", signPublicKey: "k2", version: 3 });
    expect(await localDevicePins(local, "u1").read()).toEqual({ tenantId: "t1", signPublicKey: "k1", version: 2 });
    expect(await localDevicePins(local, "__proto__").read()).toEqual({ tenantId: "t2", signPublicKey: "k2", version: 3 });
    expect(Object.getPrototypeOf(local.data[DEVICE_PINS_KEY])).toBe(Object.prototype);
  });
});
