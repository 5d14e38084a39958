import { describe, expect, it } from "vitest";
import { toBase64Url } from "./base64url";
import { openClip, sealClip, type OpenClipInput } from "./clips";
import { SIGN_PURPOSE } from "./constants";
import { certifyDevice, devicePublicKeys, newDeviceKeys, type DeviceKeys, type DeviceRecord } from "./device-keys";
import { CryptoError } from "./errors";
import { signFramed } from "./framed";
import { sealTo } from "./sealed-value";
import { accountSignKeys, type SignKeyPair } from "./sign-keys";
import { randomKey } from "./random";

const NOW = 1_700_000_000_000;

async function failure(work: () => Promise<unknown>): Promise<{ code: string; message: string }> {
  try {
    await work();
  } catch (error) {
    if (error instanceof CryptoError) return { code: error.code, message: error.message };
    return { code: `not a CryptoError: ${String(error)}`, message: "" };
  }
  return { code: "no error", message: "" };
}

async function device(account: SignKeyPair, deviceId: string): Promise<{ keys: DeviceKeys; record: DeviceRecord }> {
  const keys = await newDeviceKeys();
  const publicKeys = await devicePublicKeys(keys);
  return { keys, record: { deviceId, ...publicKeys, certificate: await certifyDevice(account, deviceId, publicKeys) } };
}

async function setting() {
  const account = await accountSignKeys(await randomKey());
  const sender = await device(account, "phone");
  const target = await device(account, "desktop");
  const third = await device(account, "laptop");
  const userSignPublicKey = await toBase64Url(account.publicKey);
  const seal = (change: { ts?: number; value?: unknown } = {}) =>
    sealClip({
      sender: { deviceId: "phone", device: sender.keys },
      target: { deviceId: "desktop", boxPublicKey: target.record.boxPublicKey },
      itemId: "item-1",
      field: "password",
      value: (change.value ?? "s3cret") as string,
      now: change.ts ?? NOW,
    });
  const open = (envelope: { id: string; sealed: string; signature: string }, change: Partial<OpenClipInput> = {}) =>
    openClip({
      message: { fromDeviceId: "phone", ...envelope },
      sender: sender.record,
      userSignPublicKey,
      targetDeviceId: "desktop",
      targetDevice: target.keys,
      seen: new Set(),
      now: NOW,
      ...change,
    });
  return { account, sender, target, third, userSignPublicKey, seal, open };
}

describe("sealed clips", () => {
  it("round-trips a value to its target", async () => {
    const s = await setting();
    const envelope = await s.seal();
    expect(envelope.id).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(envelope.sealed).toMatch(/^v1\./);
    const seen = new Set<string>();
    expect(await s.open(envelope, { seen })).toEqual({ itemId: "item-1", field: "password", value: "s3cret", ts: NOW });
    expect(seen.has(envelope.id)).toBe(true);
  });

  it.each([
    [NOW - 120_000, "accepted"],
    [NOW + 30_000, "accepted"],
    [NOW - 120_001, "CLIP_EXPIRED"],
    [NOW + 30_001, "CLIP_EXPIRED"],
  ])("treats a message sent at %d as %s", async (ts, outcome) => {
    const s = await setting();
    const result = await failure(async () => s.open(await s.seal({ ts })));
    expect(result.code).toBe(outcome === "accepted" ? "no error" : outcome);
    if (outcome !== "accepted") expect(result.message).toBe("Clip message is too old");
  });

  it("refuses a replay with the same seen set but not with a fresh one", async () => {
    const s = await setting();
    const envelope = await s.seal();
    const seen = new Set<string>();
    await s.open(envelope, { seen });
    expect(await failure(() => s.open(envelope, { seen }))).toEqual({ code: "CLIP_REPLAY", message: "Clip message was already received" });
    await expect(s.open(envelope, { seen: new Set() })).resolves.toMatchObject({ value: "s3cret" });
  });

  it("refuses a value that is not text before drawing or sealing anything", async () => {
    const s = await setting();
    const calls: number[] = [];
    const original = crypto.getRandomValues.bind(crypto);
    crypto.getRandomValues = ((array: Uint8Array) => (calls.push(array.length), original(array))) as typeof crypto.getRandomValues;
    try {
      expect(await failure(() => s.seal({ value: 42 }))).toEqual({ code: "BAD_INPUT", message: "Only text can be sent to a clipboard" });
    } finally {
      crypto.getRandomValues = original;
    }
    expect(calls).toEqual([]);
  });

  it("leaves the seen set unchanged on every failure", async () => {
    const s = await setting();
    const seen = new Set<string>(["other"]);
    await failure(async () => s.open(await s.seal({ ts: NOW - 200_000 }), { seen }));
    expect([...seen]).toEqual(["other"]);
  });
});

describe("openClip checks, in order", () => {
  // Each case breaks one step; the earlier steps must still pass for the code to be the expected one.
  type Setting = Awaited<ReturnType<typeof setting>>;
  const cases: [string, (s: Setting) => Promise<{ code: string; message: string }>, string, string][] = [
    [
      "an envelope whose sender field names another device",
      async (s) => failure(async () => s.open({ ...(await s.seal()) }, { message: { ...(await s.seal()), fromDeviceId: "laptop" } })),
      "CLIP_MISMATCH",
      "Message and sender device differ",
    ],
    [
      "a sender certified by another account",
      async (s) => {
        const stranger = await device(await accountSignKeys(await randomKey()), "phone");
        const envelope = await sealClip({
          sender: { deviceId: "phone", device: stranger.keys },
          target: { deviceId: "desktop", boxPublicKey: s.target.record.boxPublicKey },
          itemId: "i", field: "f", value: "v", now: NOW,
        });
        return failure(() => s.open(envelope, { sender: stranger.record }));
      },
      "BAD_SIGNATURE",
      "Signature does not match",
    ],
    [
      "an envelope relayed to a third device (fails before any decryption)",
      async (s) => failure(async () => s.open(await s.seal(), { targetDeviceId: "laptop", targetDevice: s.third.keys })),
      "BAD_SIGNATURE",
      "Signature does not match",
    ],
    [
      "an envelope whose id was changed",
      async (s) => failure(async () => s.open({ ...(await s.seal()), id: "AAAAAAAAAAAAAAAAAAAAAA" })),
      "BAD_SIGNATURE",
      "Signature does not match",
    ],
    [
      "a signed envelope sealed to another device's key",
      async (s) => failure(() => signedWith(s, { from: "phone", to: "desktop" }, s.third.record.boxPublicKey)),
      "UNWRAP_FAILED",
      "Sealed value could not be opened (wrong key or tampered data)",
    ],
    [
      "signed content whose own sender is wrong",
      async (s) => failure(() => signedWith(s, { from: "laptop", to: "desktop" })),
      "CLIP_MISMATCH",
      "Clip message was re-addressed",
    ],
    [
      "signed content addressed to another device",
      async (s) => failure(() => signedWith(s, { from: "phone", to: "laptop" })),
      "CLIP_MISMATCH",
      "Clip message was re-addressed",
    ],
    [
      "signed content whose id differs from the envelope's",
      async (s) => failure(() => signedWith(s, { from: "phone", to: "desktop", id: "other" })),
      "CLIP_MISMATCH",
      "Clip message was re-addressed",
    ],
    [
      "signed content that is not JSON",
      async (s) => failure(() => signedRaw(s, "not json")),
      "CORRUPT_ITEM",
      "Clip message content is not valid",
    ],
    [
      "signed content that is JSON null",
      async (s) => failure(() => signedRaw(s, "null")),
      "CORRUPT_ITEM",
      "Clip message content is not valid",
    ],
    [
      "signed content whose value is a number",
      async (s) => failure(() => signedWith(s, { from: "phone", to: "desktop", value: 5 })),
      "CORRUPT_ITEM",
      "Clip message content is not valid",
    ],
    [
      "signed content without a time",
      async (s) => failure(() => signedWith(s, { from: "phone", to: "desktop", ts: "now" })),
      "CORRUPT_ITEM",
      "Clip message content is not valid",
    ],
    [
      "signed content whose sender is only inherited",
      async (s) => failure(() => signedRaw(s, '{"__proto__":{"from":"phone"},"id":"ID","to":"desktop","value":"v","ts":' + NOW + "}")),
      "CLIP_MISMATCH",
      "Clip message was re-addressed",
    ],
  ];

  // Builds an envelope whose signature is right but whose sealed content is chosen by the test.
  async function signedRaw(s: Setting, text: string, boxPublicKey = s.target.record.boxPublicKey) {
    const id = "ID";
    const { fromBase64Url } = await import("./base64url");
    const sealed = await sealTo(await fromBase64Url(boxPublicKey), new TextEncoder().encode(text.replace('"ID"', JSON.stringify(id))));
    const signature = await signFramed(s.sender.keys.signKeyPair.privateKey, SIGN_PURPOSE.clipMessage, id, "phone", "desktop", sealed);
    return s.open({ id, sealed, signature });
  }
  function signedWith(s: Setting, content: Record<string, unknown>, boxPublicKey?: string) {
    const message = { id: "ID", itemId: "i", field: "f", value: "v", ts: NOW, ...content };
    return signedRaw(s, JSON.stringify(message), boxPublicKey);
  }

  it.each(cases)("refuses %s", async (_why, run, code, message) => {
    expect(await run(await setting())).toEqual({ code, message });
  });
});
