// The phone requests' wire forms, with a recording client.
import { describe, expect, it } from "vitest";
import { decodeBase64Url, newBoxKeyPair, sealTo } from "../../crypto";
import {
  cancelPhoneSignIn,
  cancelPhoneUnlock,
  openPhoneAnswer,
  pollPhoneUnlock,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  startPhoneUnlock,
} from "./phone";

function recorder(answer: unknown = { id: "req-1", number: 42, expiresAt: "2026-01-01T00:02:00.000Z" }) {
  const calls: { path: string; body: unknown }[] = [];
  return {
    calls,
    http: {
      post: async (path: string, body?: unknown) => {
        calls.push({ path, body });
        return answer;
      },
    },
  };
}

describe("phone requests", () => {
  it("phone sign-in sends a fresh public key and keeps no key pair", async () => {
    const { calls, http } = recorder();
    const request = await startPhoneSignIn(http, { platform: "desktop", name: "Kim's laptop" });
    expect(request).toEqual({ id: "req-1", number: 42, expiresAt: "2026-01-01T00:02:00.000Z", requestPublicKey: request.requestPublicKey });
    expect(decodeBase64Url(request.requestPublicKey)).toHaveLength(32);
    expect(calls).toEqual([
      { path: "/api/login/phone", body: { requestPublicKey: request.requestPublicKey, platform: "desktop", name: "Kim's laptop" } },
    ]);
  });

  it("password-free sign-in keeps its key pair and opens what the phone sealed to it", async () => {
    const { calls, http } = recorder({ id: "req-2", expiresAt: "soon" });
    const request = await startPhoneFreeSignIn(http, { email: "kim@example.org", platform: "desktop", name: "laptop" });
    expect(request.free).toBe(true);
    expect(request.number).toBeUndefined();
    expect(calls[0]!.body).toEqual({ email: "kim@example.org", requestPublicKey: request.requestPublicKey, platform: "desktop", name: "laptop" });
    const vmk = new Uint8Array(32).fill(7);
    expect(await openPhoneAnswer(request, await sealTo(decodeBase64Url(request.requestPublicKey), vmk))).toEqual(vmk);
    const other = await newBoxKeyPair();
    await expect(openPhoneAnswer(request, await sealTo(other.publicKey, vmk))).rejects.toMatchObject({ code: "UNWRAP_FAILED" });
  });

  it.each([
    [true, "/api/login/phone-free/req%2F1/cancel"],
    [false, "/api/login/phone/req%2F1/cancel"],
  ])("cancel with free %s posts {} to %s", async (free, path) => {
    const { calls, http } = recorder(new Uint8Array());
    await cancelPhoneSignIn(http, { id: "req/1", free });
    expect(calls).toEqual([{ path, body: {} }]);
  });

  it("unlock names the device in the body; poll and cancel send who, or {} without it", async () => {
    const { calls, http } = recorder({ id: "u-1", expiresAt: "later" });
    const who = { deviceId: "dev-1", refreshToken: "rt_1" };
    const request = await startPhoneUnlock(http, { platform: "desktop", name: "laptop", who });
    expect(request.who).toEqual(who);
    expect(request.keyPair.publicKey).toEqual(decodeBase64Url(request.requestPublicKey));
    await pollPhoneUnlock(http, request);
    await cancelPhoneUnlock(http, request);
    await pollPhoneUnlock(http, { id: "u-1" });
    await cancelPhoneUnlock(http, { id: "u-1", who: null });
    expect(calls).toEqual([
      { path: "/api/unlock/phone", body: { requestPublicKey: request.requestPublicKey, platform: "desktop", name: "laptop", ...who } },
      { path: "/api/unlock/phone/u-1/poll", body: who },
      { path: "/api/unlock/phone/u-1/cancel", body: who },
      { path: "/api/unlock/phone/u-1/poll", body: {} },
      { path: "/api/unlock/phone/u-1/cancel", body: {} },
    ]);
  });

  it("an answer without an id is no answer of the service", async () => {
    const { http } = recorder({ number: 3 });
    await expect(startPhoneSignIn(http, { platform: "desktop", name: "x" })).rejects.toMatchObject({ status: 0, code: "offline" });
  });
});
