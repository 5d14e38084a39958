// Phone sign-in, password-free sign-in and phone unlock against the stand-in, with a simulated phone
// that approves (picking the number), denies, or lets a request expire.
import { describe, expect, it } from "vitest";
import {
  cookieSessionClient,
  plainClient,
  cancelPhoneSignIn,
  cancelPhoneUnlock,
  openPhoneAnswer,
  pollPhoneUnlock,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  startPhoneUnlock,
} from "../../web/service";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";
import { registeredDevice } from "./signed-in";
import { addAccount, type AccountFixture } from "./standin/fixture";
import { PHONE_REQUEST_LIFETIME_MS, phoneRequests } from "./standin/phone-requests";
import { signFrame } from "./standin/framing";
import { SIGN_PURPOSE } from "../../web/crypto";
import { PhoneSimulator } from "./standin/phone-simulator";
import type { ManualClock } from "./standin/clock";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();

type Outcome = "approve" | "deny" | "wrong number" | "expire" | "cancel";

const OUTCOMES: [Outcome, string][] = [
  ["approve", "approved"],
  ["deny", "denied"],
  ["wrong number", "denied"],
  ["expire", "expired"],
  ["cancel", "cancelled"],
];

async function phoneAccount(service: StandIn): Promise<{ kim: AccountFixture; phone: PhoneSimulator }> {
  const kim = await addAccount(service, { email: "kim@example.org", password: "Kim's long master password", phone: true });
  return { kim, phone: await PhoneSimulator.pair(service, kim) };
}

// What the phone (or the desktop, for a cancel, or time, for expiry) does with the request.
async function decide(outcome: Outcome, phone: PhoneSimulator, clock: ManualClock, id: string, cancel: () => Promise<unknown>) {
  const shown = phone.pending().find((r) => r.id === id)!;
  switch (outcome) {
    case "approve":
      return phone.approve(id);
    case "deny":
      return phone.deny(id);
    case "wrong number":
      return phone.approve(id, shown.number === 10 ? 11 : 10);
    case "expire":
      clock.advance(PHONE_REQUEST_LIFETIME_MS);
      // Too late: the phone's answer no longer counts.
      return phone.approve(id);
    case "cancel":
      return cancel();
  }
}

describe("phone sign-in", () => {
  it.each(OUTCOMES)("after the password step: %s gives %s", async (outcome, status) => {
    const { service, clock } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const fetch = createTestFetch();
    const session = cookieSessionClient(service.origin, fetch);
    expect(await session.post("/api/login", { email: kim.email, authKey: kim.authKey })).toMatchObject({ phone: true });
    const request = await startPhoneSignIn(session, { platform: "desktop", name: "Kim's laptop" });
    expect(request).not.toHaveProperty("keyPair");
    expect(phone.pending()).toEqual([{ id: request.id, kind: "sign-in", number: request.number, platform: "desktop", name: "Kim's laptop" }]);

    await decide(outcome, phone, clock, request.id, () => cancelPhoneSignIn(session, request));
    const answer = (await session.get(`/api/login/phone/${request.id}`)) as { status: string; me?: { email: string } };
    expect(answer.status).toBe(status);
    expect(phone.pending()).toEqual([]);
    if (status === "approved") {
      expect(answer.me?.email).toBe(kim.email);
      // The session is signed in: the device step may follow.
      expect(await session.get("/api/devices")).toEqual([
        expect.objectContaining({ id: phone.phone.deviceId, platform: "phone" }),
      ]);
    } else {
      expect(answer).toEqual({ status });
      await expect(session.get("/api/devices")).rejects.toMatchObject({ status: 401, code: "no_session" });
    }
  });

  it("only the session that started a request may poll or cancel it", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const mine = cookieSessionClient(service.origin, createTestFetch());
    await mine.post("/api/login", { email: kim.email, authKey: kim.authKey });
    const request = await startPhoneSignIn(mine, { platform: "desktop", name: "laptop one" });
    const theirs = cookieSessionClient(service.origin, createTestFetch());
    await theirs.post("/api/login", { email: kim.email, authKey: kim.authKey });
    await expect(theirs.get(`/api/login/phone/${request.id}`)).rejects.toMatchObject({ status: 404 });
    await expect(cancelPhoneSignIn(theirs, request)).rejects.toMatchObject({ status: 404 });
    expect(await phone.approve(request.id)).toBe("approved");
  });

  it("password-free: the phone seals the vault master key to the request key, and the session is signed in", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const session = cookieSessionClient(service.origin, createTestFetch());
    const request = await startPhoneFreeSignIn(session, { email: kim.email, platform: "desktop", name: "Kim's laptop" });
    expect(request.free).toBe(true);
    expect(await session.get(`/api/login/phone-free/${request.id}`)).toEqual({ status: "pending" });
    await phone.approve(request.id);
    const answer = (await session.get(`/api/login/phone-free/${request.id}`)) as { status: string; sealedVmk: string };
    expect(answer.status).toBe("approved");
    expect(await openPhoneAnswer(request, answer.sealedVmk)).toEqual(kim.vmk);
    expect(await session.get("/api/devices")).toHaveLength(1);
  });

  it("password-free: a cancelled request and one for an address without an account never end approved", async () => {
    const { service, clock } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const session = cookieSessionClient(service.origin, createTestFetch());
    const cancelled = await startPhoneFreeSignIn(session, { email: kim.email, platform: "desktop", name: "laptop" });
    await cancelPhoneSignIn(session, cancelled);
    expect(await phone.approve(cancelled.id)).toBe("cancelled");
    expect(await session.get(`/api/login/phone-free/${cancelled.id}`)).toEqual({ status: "cancelled" });

    const nobody = await startPhoneFreeSignIn(session, { email: "nobody@example.org", platform: "desktop", name: "laptop" });
    expect(typeof nobody.number).toBe("number");
    expect(phone.pending()).toEqual([]);
    clock.advance(PHONE_REQUEST_LIFETIME_MS);
    expect(await session.get(`/api/login/phone-free/${nobody.id}`)).toEqual({ status: "expired" });
    // Without the request's cookie there is nothing to poll.
    const stranger = cookieSessionClient(service.origin, createTestFetch());
    await expect(stranger.get(`/api/login/phone-free/${cancelled.id}`)).rejects.toMatchObject({ status: 404 });
  });
});

describe("stand-in phone approvals", () => {
  it("take only the signature of a phone of the same account over this request", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const ann = await addAccount(service, { email: "ann@example.org", password: "Ann's master password", phone: true });
    const annPhone = await PhoneSimulator.pair(service, ann);
    const session = cookieSessionClient(service.origin, createTestFetch());
    await session.post("/api/login", { email: kim.email, authKey: kim.authKey });
    const request = await startPhoneSignIn(session, { platform: "desktop", name: "laptop" });
    const other = await startPhoneSignIn(session, { platform: "desktop", name: "laptop" });
    const requests = phoneRequests(service.state);
    const number = phone.pending().find((r) => r.id === request.id)!.number!;
    // Ann's phone, and Kim's phone's signature over another request.
    await expect(annPhone.approve(request.id)).rejects.toMatchObject({ status: 403 });
    const signature = Buffer.from(
      await signFrame(phone.phone.device.signKeyPair.privateKey, SIGN_PURPOSE.signInApproval, [
        phone.phone.deviceId,
        other.id,
        Buffer.from(other.requestPublicKey, "base64url"),
      ]),
    ).toString("base64url");
    await expect(
      requests.approve({ requestId: request.id, phoneDeviceId: phone.phone.deviceId, signature, pickedNumber: number }),
    ).rejects.toMatchObject({ status: 400, code: "bad_signature" });
    expect(await session.get(`/api/login/phone/${request.id}`)).toEqual({ status: "pending" });
  });
});

describe("phone unlock", () => {
  // An unlock shows no number to pick.
  it.each(OUTCOMES.filter(([outcome]) => outcome !== "wrong number"))("a locked device asks the phone: %s gives %s", async (outcome, status) => {
    const { service, clock } = scenario;
    const { kim, phone } = await phoneAccount(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop", { nameIsSecret: false });
    const plain = plainClient(service.origin, laptop.fetch);
    const who = { deviceId: laptop.deviceId, refreshToken: laptop.tokens.refreshToken! };
    const request = await startPhoneUnlock(plain, { platform: "desktop", name: "Kim's laptop", who });
    expect(phone.pending()).toEqual([{ id: request.id, kind: "unlock", number: undefined, platform: "desktop", name: "Kim's laptop" }]);
    expect(await pollPhoneUnlock(plain, request)).toEqual({ status: "pending" });

    await decide(outcome, phone, clock, request.id, () => cancelPhoneUnlock(plain, request));
    const answer = (await pollPhoneUnlock(plain, request)) as { status: string; sealedVmk?: string };
    expect(answer.status).toBe(status);
    if (status === "approved") expect(await openPhoneAnswer(request, answer.sealedVmk)).toEqual(kim.vmk);
    else expect(answer).toEqual({ status });

    // The unlock requests carry neither a bearer token nor a cookie.
    const unlockCalls = service.log.entries.filter((e) => e.url.startsWith("/api/unlock/"));
    expect(unlockCalls.length).toBeGreaterThanOrEqual(3);
    for (const call of unlockCalls) expect([call.url, call.headers.authorization, call.headers.cookie]).toEqual([call.url, undefined, undefined]);
  });

  it("refuses a request or a poll that does not name the device with its live refresh token", async () => {
    const { service } = scenario;
    const { kim } = await phoneAccount(service);
    const laptop = await registeredDevice(service, kim, "Kim's laptop", { nameIsSecret: false });
    const plain = plainClient(service.origin, createTestFetch());
    const naming = { platform: "desktop", name: "Kim's laptop" };
    await expect(startPhoneUnlock(plain, { ...naming, who: { deviceId: laptop.deviceId, refreshToken: "rt_guess" } })).rejects.toMatchObject({
      status: 401,
      code: "bad_refresh_token",
    });
    const request = await startPhoneUnlock(plain, { ...naming, who: { deviceId: laptop.deviceId, refreshToken: laptop.tokens.refreshToken! } });
    await expect(pollPhoneUnlock(plain, { id: request.id })).rejects.toMatchObject({ status: 400, code: "bad_request" });
    await expect(pollPhoneUnlock(plain, { id: request.id, who: { ...request.who, refreshToken: "rt_other" } })).rejects.toMatchObject({
      status: 401,
    });
    service.state.revokeDevice(laptop.deviceId);
    await expect(pollPhoneUnlock(plain, request)).rejects.toMatchObject({ status: 401, code: "device_revoked" });
  });
});
