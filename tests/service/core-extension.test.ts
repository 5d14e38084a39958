// The browser extension's unlock answer through the core: the order of the checks, the user's
// approval of each extension key (asked once, within the bridge's deadline, remembered per account,
// declined keys left alone for ten minutes), and the sealed answer.
import { afterEach, describe, expect, it, vi } from "vitest";
import { encodeBase64Url, newBoxKeyPair, openSealed, type BoxKeyPair } from "../../web/crypto";
import type { CoreNotice, ExtensionKeyQuestion, ExtensionUnlockAnswer } from "../../web/core";
import { answerOf, coreRig, signInByCode } from "./core-harness";
import { PIN_PASSWORD, homeVault, signedInKim, type PinRig } from "./core-pin-rig";
import { useStandIn } from "./harness";

const scenario = useStandIn();
const MINUTE = 60_000;

afterEach(() => {
  vi.useRealTimers();
});

interface Asker {
  questions: ExtensionKeyQuestion[];
  /** Answers the open questions, oldest first. */
  answer(approved: boolean): void;
  approve: (question: ExtensionKeyQuestion) => Promise<boolean>;
}

function asker(): Asker {
  const waiting: ((approved: boolean) => void)[] = [];
  const questions: ExtensionKeyQuestion[] = [];
  return {
    questions,
    answer: (approved) => waiting.shift()?.(approved),
    approve: (question) => {
      questions.push(question);
      return new Promise<boolean>((resolve) => waiting.push(resolve));
    },
  };
}

interface ExtensionRig extends PinRig {
  asker: Asker;
  notices: CoreNotice[];
  extension: BoxKeyPair;
  request: (changes?: Record<string, unknown>) => Record<string, unknown>;
}

async function extensionRig(on = true): Promise<ExtensionRig> {
  const ask = asker();
  const notices: CoreNotice[] = [];
  const rig = await signedInKim(scenario.service, (kim) => homeVault(scenario.service, kim).then(() => undefined), { approveExtensionKey: ask.approve, notify: (notice) => notices.push(notice) });
  if (on) await answerOf(rig.core, { type: "setExtensionUnlock", on: true });
  const extension = await newBoxKeyPair();
  const request = (changes: Record<string, unknown> = {}) => ({
    type: "unlock",
    server: scenario.service.origin,
    userId: rig.kim.id,
    publicKey: encodeBase64Url(extension.publicKey),
    ...changes,
  });
  return { ...rig, asker: ask, notices, extension, request };
}

/** Asks, lets the user approve, and answers. */
async function approvedAnswer(rig: ExtensionRig, request = rig.request()): Promise<ExtensionUnlockAnswer> {
  const asked = rig.asker.questions.length;
  const answering = rig.core.unlockForExtension(request);
  await vi.waitFor(() => expect(rig.asker.questions.length).toBeGreaterThan(asked));
  rig.asker.answer(true);
  return answering;
}

describe("unlockForExtension checks", () => {
  it("answers its refusals in order", async () => {
    const rig = await extensionRig(false);
    expect(await rig.core.unlockForExtension(rig.request())).toEqual({ ok: false, error: "off" });
    await answerOf(rig.core, { type: "setExtensionUnlock", on: true });
    const key = (bytes: number) => encodeBase64Url(new Uint8Array(bytes).fill(7));
    const cases: [unknown, string][] = [
      [rig.request({ type: "fill" }), "other_account"],
      [rig.request({ type: undefined }), "other_account"],
      [null, "other_account"],
      [rig.request({ server: `${scenario.service.origin}/` }), "other_account"],
      [rig.request({ userId: "someone-else" }), "other_account"],
      [rig.request({ publicKey: key(31) }), "bad_request"],
      [rig.request({ publicKey: key(33) }), "bad_request"],
      [rig.request({ publicKey: "not base64url!" }), "bad_request"],
      [rig.request({ publicKey: undefined }), "bad_request"],
    ];
    for (const [request, error] of cases) expect(await rig.core.unlockForExtension(request), JSON.stringify(request)).toEqual({ ok: false, error });
    expect(rig.asker.questions).toEqual([]);

    await rig.core.lock();
    for (const request of [rig.request(), null, rig.request({ publicKey: key(3) })]) {
      expect(await rig.core.unlockForExtension(request)).toEqual({ ok: false, error: "locked" });
    }
  });

  it("seals the session's vault master key to an approved key, asking once and telling the user", async () => {
    const rig = await extensionRig();
    const [first, second] = await Promise.all([rig.core.unlockForExtension(rig.request()), approvedAnswer(rig)]);
    expect(rig.asker.questions).toHaveLength(1);
    expect(rig.asker.questions[0]).toEqual({ fingerprint: expect.stringMatching(/^[0-9A-F]{4}( [0-9A-F]{4}){4}$/), server: scenario.service.origin, email: rig.kim.email });
    for (const answer of [first, second]) {
      expect(answer.ok).toBe(true);
      if (answer.ok) expect(Buffer.from(await openSealed(answer.sealed, rig.extension))).toEqual(Buffer.from(rig.kim.vmk));
    }
    expect(rig.notices).toHaveLength(2);
    expect(rig.notices[0]).toMatchObject({ id: expect.stringMatching(/^unlocked-\d+$/), title: "Corvanith unlocked your browser", message: "The Corvanith extension was unlocked from this computer." });
    expect(await rig.core.unlockForExtension(rig.request())).toMatchObject({ ok: true });
    expect(rig.asker.questions).toHaveLength(1);
    expect(await rig.core.status()).toMatchObject({ state: "unlocked" });
  });

  it("answers locked for a declined key and does not ask again for ten minutes", async () => {
    const rig = await extensionRig();
    const answering = rig.core.unlockForExtension(rig.request());
    await vi.waitFor(() => expect(rig.asker.questions).toHaveLength(1));
    rig.asker.answer(false);
    expect(await answering).toEqual({ ok: false, error: "locked" });
    rig.clock.now += 10 * MINUTE - 1;
    expect(await rig.core.unlockForExtension(rig.request())).toEqual({ ok: false, error: "locked" });
    expect(rig.asker.questions).toHaveLength(1);
    rig.clock.now += 1;
    expect(await approvedAnswer(rig)).toMatchObject({ ok: true });
    expect(rig.asker.questions).toHaveLength(2);
  });

  it("answers locked when the user does not answer in time, and remembers a later approval", async () => {
    const rig = await extensionRig();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const answering = rig.core.unlockForExtension(rig.request());
    await vi.waitFor(() => expect(rig.asker.questions).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(9_000);
    expect(await answering).toEqual({ ok: false, error: "locked" });
    vi.useRealTimers();
    rig.asker.answer(true);
    await vi.waitFor(() => expect(rig.local.data.get("extensionKeys")).toBeDefined());
    expect(await rig.core.unlockForExtension(rig.request())).toMatchObject({ ok: true });
    expect(rig.asker.questions).toHaveLength(1);
  });

  it("lets no other key of the same user in on an approved key's strength", async () => {
    const rig = await extensionRig();
    expect(await approvedAnswer(rig)).toMatchObject({ ok: true });
    const rogue = await newBoxKeyPair();
    const rogueRequest = rig.request({ publicKey: encodeBase64Url(rogue.publicKey) });
    const answering = rig.core.unlockForExtension(rogueRequest);
    await vi.waitFor(() => expect(rig.asker.questions).toHaveLength(2));
    // The user is asked about the new key by its own fingerprint, and declines.
    expect(rig.asker.questions[1]?.fingerprint).not.toBe(rig.asker.questions[0]?.fingerprint);
    rig.asker.answer(false);
    expect(await answering).toEqual({ ok: false, error: "locked" });
    expect(await rig.core.unlockForExtension(rogueRequest)).toEqual({ ok: false, error: "locked" });
    expect(rig.local.data.get("extensionKeys")).toMatchObject({ keys: [encodeBase64Url(rig.extension.publicKey)] });
    // The approved key still gets its answer, unasked, and only it can open it.
    const approved = await rig.core.unlockForExtension(rig.request());
    expect(approved.ok).toBe(true);
    expect(rig.asker.questions).toHaveLength(2);
    if (approved.ok) await expect(openSealed(approved.sealed, rogue)).rejects.toThrow();
  });

  it("approves nothing without the question, nor for a key another account approved", async () => {
    const rig = await extensionRig();
    const key = encodeBase64Url(rig.extension.publicKey);
    await rig.local.set({ extensionKeys: { server: scenario.service.origin, userId: "someone-else", keys: [key] } });
    const answering = rig.core.unlockForExtension(rig.request());
    await vi.waitFor(() => expect(rig.asker.questions).toHaveLength(1));
    rig.asker.answer(false);
    expect(await answering).toEqual({ ok: false, error: "locked" });

    const bare = coreRig({ local: rig.local, approveExtensionKey: undefined });
    await answerOf(bare.core, { type: "unlock", password: PIN_PASSWORD });
    expect(await bare.core.unlockForExtension(rig.request())).toEqual({ ok: false, error: "locked" });
  });

  it("keeps approvals over a restart, and forgets them when the switch is turned off and at sign-out", async () => {
    const rig = await extensionRig();
    expect(await approvedAnswer(rig)).toMatchObject({ ok: true });
    const restarted = coreRig({ local: rig.local, approveExtensionKey: () => Promise.reject(new Error("not asked")) });
    await answerOf(restarted.core, { type: "unlock", password: PIN_PASSWORD });
    expect(await restarted.core.unlockForExtension(rig.request())).toMatchObject({ ok: true });

    await answerOf(rig.core, { type: "setExtensionUnlock", on: false });
    expect(rig.local.data.has("extensionKeys")).toBe(false);
    expect(await rig.core.status()).toMatchObject({ unlocksExtension: false });
    await answerOf(rig.core, { type: "setExtensionUnlock", on: true });
    expect(await approvedAnswer(rig)).toMatchObject({ ok: true });
    await answerOf(rig.core, { type: "signOut" });
    expect(rig.local.data.has("extensionKeys")).toBe(false);
    expect(rig.local.data.get("nativeHost")).toBe(true);
  });

  it("runs the idle check first: a request after every unit idled answers locked and locks the app", async () => {
    const rig = await extensionRig();
    expect(await approvedAnswer(rig)).toMatchObject({ ok: true });
    rig.clock.now += 15 * MINUTE;
    expect(await rig.core.unlockForExtension(rig.request())).toEqual({ ok: false, error: "locked" });
    expect(await rig.core.status()).toMatchObject({ state: "locked" });
  });
});

describe("setExtensionUnlock", () => {
  it("needs the option and a registration that succeeds", async () => {
    const failing = coreRig({ nativeHost: () => Promise.reject(new Error("cannot write")) });
    expect(await failing.core.handle({ type: "setExtensionUnlock", on: true })).toEqual({ ok: false, error: { status: 503, code: "no_browsers" } });
    expect(failing.local.data.has("nativeHost")).toBe(false);
    const without = coreRig({ nativeHost: undefined });
    expect(await without.core.handle({ type: "setExtensionUnlock", on: true })).toEqual({ ok: false, error: { status: 400, code: "bad_request" } });
    const calls: boolean[] = [];
    const fine = coreRig({ nativeHost: async (on) => calls.push(on) });
    expect(await answerOf(fine.core, { type: "setExtensionUnlock", on: true })).toMatchObject({ state: "signed_out" });
    expect(fine.local.data.get("nativeHost")).toBe(true);
    await answerOf(fine.core, { type: "setExtensionUnlock", on: false });
    expect(calls).toEqual([true, false]);
    expect(fine.local.data.has("nativeHost")).toBe(false);
  });
});
