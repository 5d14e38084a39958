// Two devices of one account, registered by the client's code: the signing key set once, the list
// with names and trust, and clips sealed, relayed once and opened only from trusted active senders.
import { describe, expect, it } from "vitest";
import {
  ApiError,
  receiveClips,
  sendClip,
  type ClipEnvelope,
  listDevices,
  registerDevice,
  sendTargets,
} from "../../web/service";
import { useStandIn } from "./harness";
import { clientOf, registeredDevice, signInSession } from "./signed-in";
import { clipRelay } from "./standin/clip-relay";
import { addAccount, addDevice, type AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();

const SECRET = "tr0ub4dor&3 horse battery";

async function account(service: StandIn, options: { signKey?: boolean } = {}): Promise<AccountFixture> {
  return addAccount(service, { email: "kim@example.org", password: "Kim's long master password", ...options });
}

function postedEnvelopes(service: StandIn): ClipEnvelope[] {
  return service.log.byRoute("POST /api/clip").map((e) => JSON.parse(Buffer.from(e.body).toString("utf8")) as ClipEnvelope);
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

describe("devices", () => {
  it("the first device sets the signing key, the second only checks it; the list shows names and trust", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop");
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    const routes = service.log.routes();
    expect(routes.filter((r) => r === "PUT /api/me/sign-key")).toHaveLength(1);
    expect(routes.indexOf("PUT /api/me/sign-key")).toBeLessThan(routes.indexOf("POST /api/devices"));

    // One device made elsewhere with a name this account cannot read, one whose certificate is
    // another device's, one removed.
    const unreadable = await addDevice(service, kim, "phone");
    const forged = await addDevice(service, kim, "tablet");
    service.state.devices.get(forged.deviceId)!.certificate = service.state.devices.get(laptop.deviceId)!.certificate;
    const removed = await addDevice(service, kim, "desktop");
    service.state.revokeDevice(removed.deviceId);

    const devices = await listDevices(laptop.http, { vmk: kim.vmk });
    expect(devices.map((d) => [d.id, d.name, d.platform, d.trusted, d.current, d.revokedAt === null])).toEqual([
      [laptop.deviceId, "Kim's laptop", "desktop", true, true, true],
      [desktop.deviceId, "Kim's desktop", "desktop", true, false, true],
      [unreadable.deviceId, "", "phone", true, false, true],
      [forged.deviceId, "", "tablet", false, false, true],
      [removed.deviceId, "", "desktop", true, false, false],
    ]);
    expect(sendTargets(devices, laptop.deviceId).map((d) => d.id)).toEqual([desktop.deviceId, unreadable.deviceId]);
  });

  it("a signing key on the service that is not this account's stops registration before the device is sent", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const other = await addAccount(service, { email: "other@example.org", password: "another master password" });
    service.state.account(kim.id).signPublicKey = Buffer.from(other.signKeyPair.publicKey).toString("base64url");
    const { session, me } = await signInSession(service, kim);
    const error = await failure(registerDevice(session, { vmk: kim.vmk, me, platform: "desktop", name: "laptop" }));
    expect(error).toMatchObject({ name: "CryptoError", code: "KEY_MISMATCH" });
    expect(service.log.count("POST /api/devices")).toBe(0);
    expect(service.log.count("PUT /api/me/sign-key")).toBe(0);
  });
});

describe("clips", () => {
  it("a clip sent to another device arrives once, sealed all the way", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop");
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    service.canaries.add("the value sent", SECRET);
    const [target] = sendTargets(await listDevices(laptop.http, { vmk: kim.vmk }), laptop.deviceId);
    await sendClip(laptop.http, {
      sender: laptop,
      target: target!,
      itemId: "item-1",
      field: "password",
      value: SECRET,
    });

    const devices = await listDevices(desktop.http, { vmk: kim.vmk });
    const seen = new Set<string>();
    const received = await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices, seen });
    expect(received).toEqual([
      {
        itemId: "item-1",
        field: "password",
        value: SECRET,
        ts: expect.any(Number),
        from: { id: laptop.deviceId, name: "Kim's laptop", platform: "desktop" },
      },
    ]);
    expect(seen.size).toBe(1);
    // Delivered once: the next fetch is empty (and answers without opening anything).
    expect(await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices, seen })).toEqual([]);
    const fetches = service.log.byRoute("GET /api/clip");
    expect(fetches.map((e) => e.url)).toEqual([
      `/api/clip?deviceId=${desktop.deviceId}`,
      `/api/clip?deviceId=${desktop.deviceId}`,
    ]);
  });

  it("refuses a clip the relay hands out again, and one stamped three minutes ago", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop");
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    const devices = await listDevices(desktop.http, { vmk: kim.vmk });
    const target = devices.find((d) => d.id === desktop.deviceId)!;
    const send = (value: string, now?: number) =>
      sendClip(laptop.http, { sender: laptop, target, itemId: "item-2", field: "username", value, ...(now === undefined ? {} : { now }) });
    await send("kim@example.org");
    await send("an old value", Date.now() - 180_000);
    const seen = new Set<string>();
    const first = await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices, seen });
    expect(first.map((r) => ("error" in r ? r.error : r.value))).toEqual(["kim@example.org", "CLIP_EXPIRED"]);

    // A relay that delivers the same clip twice: the replay guard refuses it.
    clipRelay(service.state).inject({ ...postedEnvelopes(service)[0]!, toDeviceId: desktop.deviceId });
    const again = await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices, seen });
    expect(again).toEqual([{ error: "CLIP_REPLAY", from: { id: laptop.deviceId, name: "Kim's laptop", platform: "desktop" } }]);
  });

  it("refuses clips from an unknown, revoked or untrusted sender, refreshing the list at most once per call", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop");
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    const devices = await listDevices(desktop.http, { vmk: kim.vmk });
    const self = devices.find((d) => d.id === desktop.deviceId)!;

    // Registered after the desktop's listing: one refresh finds it for both of its clips.
    const phone = await addDevice(service, kim, "phone");
    const phoneHttp = clientOf(service, phone);
    for (const value of ["first", "second"]) {
      await sendClip(phoneHttp, { sender: phone, target: self, itemId: "i", field: "totp", value });
    }
    // A device nobody lists.
    const [template] = postedEnvelopes(service);
    clipRelay(service.state).inject({ ...template!, fromDeviceId: "0b5e7c1a-1111-4222-8333-444455556666" });
    let refreshes = 0;
    const refreshDevices = async () => {
      refreshes += 1;
      return listDevices(desktop.http, { vmk: kim.vmk });
    };
    const seen = new Set<string>();
    const received = await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices, refreshDevices, seen });
    expect(received.map((r) => ("error" in r ? [r.error, r.from] : [r.value, r.from.id]))).toEqual([
      ["first", phone.deviceId],
      ["second", phone.deviceId],
      ["UNKNOWN_SENDER", { id: "0b5e7c1a-1111-4222-8333-444455556666", name: "", platform: "" }],
    ]);
    expect(refreshes).toBe(1);

    // Sent while the laptop was active, taken in after it was removed.
    await sendClip(laptop.http, { sender: laptop, target: self, itemId: "i", field: "password", value: "late" });
    service.state.revokeDevice(laptop.deviceId);
    // A device whose certificate is not the account's.
    const tablet = await addDevice(service, kim, "tablet");
    service.state.devices.get(tablet.deviceId)!.certificate = service.state.devices.get(phone.deviceId)!.certificate;
    await sendClip(clientOf(service, tablet), { sender: tablet, target: self, itemId: "i", field: "password", value: "forged" });
    const fresh = await listDevices(desktop.http, { vmk: kim.vmk });
    const refused = await receiveClips(desktop.http, { self: desktop, vmk: kim.vmk, devices: fresh, seen });
    expect(refused).toEqual([
      { error: "UNKNOWN_SENDER", from: { id: laptop.deviceId, name: "Kim's laptop", platform: "desktop" } },
      { error: "UNKNOWN_SENDER", from: { id: tablet.deviceId, name: "", platform: "tablet" } },
    ]);
  });

  it("the relay refuses a clip posted twice, a forged signature, another sender's name and a foreign target", async () => {
    const { service } = scenario;
    const kim = await account(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop");
    const desktop = await registeredDevice(service, kim, "Kim's desktop");
    const ann = await addAccount(service, { email: "ann@example.org", password: "Ann's master password" });
    const annDevice = await addDevice(service, ann);
    const target = (await listDevices(laptop.http, { vmk: kim.vmk })).find((d) => d.id === desktop.deviceId)!;
    await sendClip(laptop.http, { sender: laptop, target, itemId: "i", field: "password", value: "once" });
    const envelope = postedEnvelopes(service)[0]!;
    const refusals: [string, ClipEnvelope, number, string][] = [
      ["posted twice", envelope, 409, "clip_exists"],
      ["signature of another clip", { ...envelope, id: "AAAAAAAAAAAAAAAAAAAAAA" }, 400, "bad_signature"],
      ["another sender's name", { ...envelope, fromDeviceId: desktop.deviceId }, 403, "not_this_device"],
      ["another account's device", { ...envelope, toDeviceId: annDevice.deviceId }, 404, "no_device"],
    ];
    for (const [why, body, status, code] of refusals) {
      const error = await failure(laptop.http.post("/api/clip", body));
      expect([why, error instanceof ApiError && error.status, (error as ApiError).code]).toEqual([why, status, code]);
    }
    expect(clipRelay(service.state).waitingFor(desktop.deviceId)).toBe(1);
    // A device reads only its own clips.
    const error = await failure(laptop.http.get(`/api/clip?deviceId=${desktop.deviceId}`));
    expect(error).toMatchObject({ status: 403, code: "not_this_device" });
  });
});
