// Signing in and unlocking with the user's phone, through the core, with a simulated phone that
// approves or denies.
import { describe, expect, it } from "vitest";
import type { CoreStatus } from "../../web/core";
import { answerOf, coreAccount, coreRig, signInByCode } from "./core-harness";
import { useStandIn } from "./harness";
import { PhoneSimulator } from "./standin/phone-simulator";

const scenario = useStandIn();
const PASSWORD = "Kim's long master password";

async function phoneKim() {
  const { service } = scenario;
  const kim = await coreAccount(service, { email: "kim@example.org", password: PASSWORD, phone: true });
  return { kim, phone: await PhoneSimulator.pair(service, kim) };
}

describe("phone sign-in after the password", () => {
  it("approved: ends unlocked, with the number the phone shows", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneKim();
    const { core, fetch } = coreRig();
    expect(await answerOf(core, { type: "signIn", server: service.origin, email: kim.email, password: PASSWORD })).toMatchObject({ phone: true });
    const asked = await answerOf<{ id: string; number: unknown }>(core, { type: "signInPhone" });
    expect(asked.number).toBe(phone.pending()[0]!.number);
    expect(await core.status()).toMatchObject({ state: "code", asking: { number: asked.number } });
    expect(await answerOf(core, { type: "signInPhonePoll" })).toEqual({ status: "pending" });
    await phone.approve(asked.id);
    const polled = await answerOf<{ status: string; state: CoreStatus }>(core, { type: "signInPhonePoll" });
    expect(polled).toMatchObject({ status: "approved", state: { state: "unlocked", email: kim.email } });
    expect(fetch.jar.names(service.origin)).toEqual([]);
  });

  it("denied: the sign-in stays, without the request, so a code still completes it", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneKim();
    const { core } = coreRig();
    await answerOf(core, { type: "signIn", server: service.origin, email: kim.email, password: PASSWORD });
    const asked = await answerOf<{ id: string }>(core, { type: "signInPhone" });
    phone.deny(asked.id);
    expect(await answerOf(core, { type: "signInPhonePoll" })).toEqual({ status: "denied" });
    expect(await core.status()).toMatchObject({ state: "code", asking: null });
    expect(await core.handle({ type: "signInPhonePoll" })).toEqual({ ok: false, error: { status: 409, code: "no_request" } });
    expect(await answerOf(core, { type: "signInCode", code: kim.code() })).toMatchObject({ state: "unlocked" });
  });

  it("cancelled: the request ends on the service and the sign-in stays", async () => {
    const { service } = scenario;
    const { kim } = await phoneKim();
    const { core } = coreRig();
    await answerOf(core, { type: "signIn", server: service.origin, email: kim.email, password: PASSWORD });
    await answerOf(core, { type: "signInPhone" });
    expect(await answerOf(core, { type: "signInPhoneCancel" })).toMatchObject({ state: "code", asking: null });
    expect(service.log.count("POST /api/login/phone/:id/cancel")).toBe(1);
  });

  it("is refused without a pending sign-in or when the account may not use the phone", async () => {
    const { service } = scenario;
    const lee = await coreAccount(service, { email: "lee@example.org", password: "Lee's long master password" });
    const { core } = coreRig();
    expect(await core.handle({ type: "signInPhone" })).toEqual({ ok: false, error: { status: 409, code: "no_sign_in" } });
    await answerOf(core, { type: "signIn", server: service.origin, email: lee.email, password: lee.password });
    expect(await core.handle({ type: "signInPhone" })).toEqual({ ok: false, error: { status: 409, code: "no_phone" } });
  });
});

describe("password-free sign-in", () => {
  it("approved: the phone's sealed key opens the account and the device ends unlocked", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneKim();
    const { core, local } = coreRig();
    const asked = await answerOf<{ id: string; number: unknown }>(core, { type: "signInPhoneFree", server: service.origin, email: `  ${kim.email} ` });
    expect(await core.status()).toMatchObject({ state: "code", free: true, email: kim.email, server: service.origin });
    expect(local.data.get("server")).toBe(service.origin);
    await phone.approve(asked.id);
    expect(await answerOf(core, { type: "signInPhonePoll" })).toMatchObject({ status: "approved", state: { state: "unlocked" } });
    expect(local.data.get("account")).toMatchObject({ userId: kim.id });
  });

  it("denied: the sign-in ends", async () => {
    const { service } = scenario;
    const { kim, phone } = await phoneKim();
    const { core, session } = coreRig();
    const asked = await answerOf<{ id: string }>(core, { type: "signInPhoneFree", server: service.origin, email: kim.email });
    phone.deny(asked.id);
    expect(await answerOf(core, { type: "signInPhonePoll" })).toEqual({ status: "denied" });
    expect(await core.status()).toMatchObject({ state: "signed_out" });
    expect(session.data.has("pending")).toBe(false);
  });

  it("cancelled: the sign-in ends", async () => {
    const { service } = scenario;
    const { kim } = await phoneKim();
    const { core } = coreRig();
    await answerOf(core, { type: "signInPhoneFree", server: service.origin, email: kim.email });
    expect(await answerOf(core, { type: "signInPhoneCancel" })).toMatchObject({ state: "signed_out" });
    expect(service.log.count("POST /api/login/phone-free/:id/cancel")).toBe(1);
  });
});

describe("phone unlock", () => {
  async function lockedWithPhone() {
    const { kim, phone } = await phoneKim();
    const rig = coreRig();
    await signInByCode(rig.core, scenario.service, kim);
    await rig.core.lock();
    return { kim, phone, rig };
  }

  it("approved: the phone's sealed key unlocks", async () => {
    const { phone, rig } = await lockedWithPhone();
    expect(await rig.core.status()).toMatchObject({ phoneUnlock: true });
    const { id } = await answerOf<{ id: string }>(rig.core, { type: "unlockPhone" });
    expect(await answerOf(rig.core, { type: "unlockPhonePoll" })).toEqual({ status: "pending" });
    await phone.approve(id);
    expect(await answerOf(rig.core, { type: "unlockPhonePoll" })).toMatchObject({ status: "approved", state: { state: "unlocked" } });
    expect(rig.session.data.has("unlocking")).toBe(false);
  });

  it("denied: stays locked and the request is gone", async () => {
    const { phone, rig } = await lockedWithPhone();
    const { id } = await answerOf<{ id: string }>(rig.core, { type: "unlockPhone" });
    phone.deny(id);
    expect(await answerOf(rig.core, { type: "unlockPhonePoll" })).toEqual({ status: "denied" });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
    expect(await rig.core.handle({ type: "unlockPhonePoll" })).toEqual({ ok: false, error: { status: 409, code: "no_request" } });
  });

  it("cancelled: the request ends on the service", async () => {
    const { service } = scenario;
    const { rig } = await lockedWithPhone();
    await answerOf(rig.core, { type: "unlockPhone" });
    expect(await answerOf(rig.core, { type: "unlockPhoneCancel" })).toMatchObject({ state: "locked" });
    expect(service.log.count("POST /api/unlock/phone/:id/cancel")).toBe(1);
    expect(rig.session.data.has("unlocking")).toBe(false);
  });

  it("needs a signed-in device", async () => {
    expect(await coreRig().core.handle({ type: "unlockPhone" })).toEqual({ ok: false, error: { status: 401, code: "signed_out" } });
  });
});
