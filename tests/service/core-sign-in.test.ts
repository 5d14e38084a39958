// Sign-in through the core's messages against the strict stand-in: the code, the phone, the
// password-free way, the same or another account, and failures that must store nothing.
import { describe, expect, it } from "vitest";
import { useStandIn } from "./harness";
import { answerOf, coreAccount, coreRig, signInByCode } from "./core-harness";

const scenario = useStandIn();

describe("sign-in with the one-time code", () => {
  it("ends unlocked with the account, device and tokens stored and the cookie session ended", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core, local, session, cache, fetch } = coreRig();
    const code = await answerOf(core, { type: "signIn", server: `${service.origin}/ignored/path`, email: kim.email, password: kim.password });
    expect(code).toMatchObject({ state: "code", server: service.origin, email: kim.email, phone: false, asking: null });
    expect(local.data.get("server")).toBe(service.origin);

    const status = await answerOf(core, { type: "signInCode", code: ` ${kim.code()} ` });
    expect(status).toMatchObject({ state: "unlocked", server: service.origin, email: kim.email, online: true, pending: 0 });
    expect(local.data.get("account")).toEqual({ userId: kim.id, email: kim.email, record: kim.record });
    const device = local.data.get("device") as { deviceId: string };
    expect(service.state.devices.get(device.deviceId)).toMatchObject({ userId: kim.id, platform: "desktop", revokedAt: null });
    expect(local.data.get("tokens")).toEqual({ accessToken: expect.any(String), refreshToken: expect.any(String) });
    expect(session.data.has("pending")).toBe(false);
    expect(session.data.get("unlocked")).toEqual({ vmk: Buffer.from(kim.vmk).toString("base64url"), by: "password" });
    // The vault master key lives only in the session store: not in the lasting store, not in the cache.
    const vmk = Buffer.from(kim.vmk).toString("base64url");
    expect(JSON.stringify([...local.data])).not.toContain(vmk);
    expect(JSON.stringify([...cache.data])).not.toContain(vmk);
    expect(fetch.jar.names(service.origin)).toEqual([]);
    expect(service.log.count("POST /api/logout")).toBe(1);
  });

  it("keeps the sign-in after a wrong code, so the right code then completes it", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    await answerOf(core, { type: "signIn", server: service.origin, email: kim.email, password: kim.password });
    const wrong = kim.code() === "000000" ? "111111" : "000000";
    expect(await core.handle({ type: "signInCode", code: wrong })).toEqual({ ok: false, error: { status: 401, code: "bad_code" } });
    expect(await core.status()).toMatchObject({ state: "code" });
    expect(await answerOf(core, { type: "signInCode", code: kim.code() })).toMatchObject({ state: "unlocked" });
  });

  it("ends the cookie session and stores nothing when the account's set-up is not finished", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password", needTotpSetup: true });
    const { core, local, session, fetch } = coreRig();
    expect(await core.handle({ type: "signIn", server: service.origin, email: kim.email, password: kim.password })).toEqual({
      ok: false,
      error: { status: 409, code: "finish_signup" },
    });
    expect(service.log.count("POST /api/logout")).toBe(1);
    expect(fetch.jar.names(service.origin)).toEqual([]);
    expect([...local.data.keys()]).toEqual([]);
    expect([...session.data.keys()]).toEqual([]);
  });

  it.each([
    ["a wrong password", { password: "not the password" }, { status: 401, code: "bad_credentials" }],
    ["an empty password", { password: "" }, { status: 500, code: "BAD_PASSWORD" }],
    ["a plain http server elsewhere", { server: "http://sync.example.org" }, { status: 400, code: "bad_server" }],
  ])("refuses %s and leaves the state signed out", async (_name, change, error) => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    const message = { type: "signIn", server: service.origin, email: kim.email, password: kim.password, ...change };
    expect(await core.handle(message)).toEqual({ ok: false, error });
    expect(await core.status()).toMatchObject({ state: "signed_out" });
  });

  it("answers no_sign_in for a code without a pending sign-in, and cancelSignIn leaves the status as it was", async () => {
    const { core } = coreRig();
    expect(await core.handle({ type: "signInCode", code: "123456" })).toEqual({ ok: false, error: { status: 409, code: "no_sign_in" } });
    const before = await core.status();
    expect(await core.cancelSignIn()).toEqual(before);
  });

  it("signs in through the helper as the other scenarios do", async () => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    expect(await signInByCode(core, service, kim)).toMatchObject({ state: "unlocked" });
  });
});
