// PIN unlock through the core against the stand-in: the PIN's format, wrong tries (also many at
// once), the 14-day rule, a PIN set from a PIN-opened session, key-store failures, and that neither
// store holds an unwrapped key.
import { describe, expect, it, vi } from "vitest";
import { deriveLoginKeys, encodeBase64Url, unwrapWithKey, type KdfParams } from "../../web/crypto";
import { pinLimits, type CoreStatus } from "../../web/core";
import { answerOf } from "./core-harness";
import { PIN_PASSWORD, signedInKim, type PinRig } from "./core-pin-rig";
import { useStandIn } from "./harness";

const scenario = useStandIn();
// Each PIN derivation runs at the default strength (64 MiB); a loaded machine needs the time.
vi.setConfig({ testTimeout: 60_000 });
const PIN = "246810";
const DAY = 86_400_000;

async function failureCode(rig: PinRig, message: Record<string, unknown>): Promise<string> {
  const answer = await rig.core.handle(message);
  if (answer.ok) return "ok";
  return `${answer.error.status} ${answer.error.code}`;
}

async function withPin(pin = PIN): Promise<PinRig> {
  const rig = await signedInKim(scenario.service);
  await answerOf(rig.core, { type: "setPin", pin });
  await rig.core.lock();
  return rig;
}

const record = (rig: PinRig) => rig.local.data.get("deviceUnlock") as { failures: number; since: number; kdf: KdfParams } | undefined;

describe("setPin", () => {
  it("accepts 6 to 12 digits only", async () => {
    const rig = await signedInKim(scenario.service);
    const refused = ["12345", "1234567890123", "12345a", "123 456", " 123456", "１２３４５６", "12345.6", "", "-123456"];
    for (const pin of refused) expect(await failureCode(rig, { type: "setPin", pin }), pin).toBe("400 bad_pin_format");
    expect(await failureCode(rig, { type: "setPin" })).toBe("400 bad_pin_format");
    for (const pin of ["000000", "012345678901"]) {
      expect(await answerOf<CoreStatus>(rig.core, { type: "setPin", pin })).toMatchObject({ state: "unlocked", pin: true });
    }
    await rig.core.lock();
    expect(await answerOf(rig.core, { type: "unlockPin", pin: "012345678901" })).toMatchObject({ state: "unlocked" });
    expect(pinLimits).toEqual({ min: 6, max: 12, tries: 5, days: 14 });
  });

  it("needs the app unlocked and a key store that answers; a failed set stores nothing", async () => {
    const rig = await signedInKim(scenario.service);
    rig.keystore.failing = true;
    expect(await failureCode(rig, { type: "setPin", pin: PIN })).toBe("503 no_keystore");
    expect(record(rig)).toBeUndefined();
    rig.keystore.failing = false;
    await rig.core.lock();
    expect(await failureCode(rig, { type: "setPin", pin: PIN })).toBe("423 locked");
    expect(rig.keystore.entry).toBeNull();
  });

  it("keeps the earlier time when the session was opened with the PIN, renews it after the master password", async () => {
    const rig = await withPin();
    const first = record(rig)!.since;
    rig.clock.now += 3 * DAY;
    await answerOf(rig.core, { type: "unlockPin", pin: PIN });
    await answerOf(rig.core, { type: "setPin", pin: "135790" });
    expect(record(rig)!.since).toBe(first);
    rig.clock.now += 11 * DAY;
    await rig.core.lock();
    expect(await failureCode(rig, { type: "unlockPin", pin: "135790" })).toBe("401 pin_expired");

    rig.network.offline = true;
    await answerOf(rig.core, { type: "unlock", password: PIN_PASSWORD });
    await answerOf(rig.core, { type: "setPin", pin: PIN });
    expect(record(rig)!.since).toBe(rig.clock.now);
  });
});

describe("unlockPin", () => {
  it("four wrong PINs and then the right one unlock and reset the count", async () => {
    const rig = await withPin();
    for (let i = 1; i <= 4; i += 1) {
      expect(await failureCode(rig, { type: "unlockPin", pin: "999999" })).toBe("401 bad_pin");
      expect(record(rig)!.failures).toBe(i);
    }
    expect(await answerOf(rig.core, { type: "unlockPin", pin: PIN })).toMatchObject({ state: "unlocked", pin: true });
    expect(record(rig)!.failures).toBe(0);
  });

  it("five wrong PINs sent at once forget the PIN", async () => {
    const rig = await withPin();
    const codes = await Promise.all(["111111", "222222", "", "33333333", "444444"].map((pin) => failureCode(rig, { type: "unlockPin", pin })));
    expect(codes.sort()).toEqual(["401 bad_pin", "401 bad_pin", "401 bad_pin", "401 bad_pin", "401 pin_locked_out"]);
    expect(record(rig)).toBeUndefined();
    expect(rig.keystore.entry).toBeNull();
    expect(await rig.core.status()).toMatchObject({ state: "locked", pin: false });
    expect(await failureCode(rig, { type: "unlockPin", pin: PIN })).toBe("409 no_pin");
  });

  it("counts every try in the store before the derivation, even the right one", async () => {
    const rig = await withPin();
    const written: unknown[] = [];
    const set = rig.local.set.bind(rig.local);
    rig.local.set = async (values) => {
      if ("deviceUnlock" in values) written.push((values.deviceUnlock as { failures: unknown }).failures);
      return set(values);
    };
    await answerOf(rig.core, { type: "unlockPin", pin: PIN });
    expect(written).toEqual([1, 0]);
  });

  it.each([[7], [-1], [2.5], ["2"], [null]])("a stored count of %j counts as the last try left", async (failures) => {
    const rig = await withPin();
    await rig.local.set({ deviceUnlock: { ...record(rig), failures } });
    expect(await failureCode(rig, { type: "unlockPin", pin: "999999" })).toBe("401 pin_locked_out");
    expect(record(rig)).toBeUndefined();
  });

  it("is refused at exactly 14 days, the PIN kept; the master password renews it", async () => {
    const rig = await withPin();
    rig.clock.now = record(rig)!.since + 14 * DAY - 1;
    expect(await answerOf(rig.core, { type: "unlockPin", pin: PIN })).toMatchObject({ state: "unlocked" });
    await rig.core.lock();
    rig.clock.now += 1;
    expect(await failureCode(rig, { type: "unlockPin", pin: PIN })).toBe("401 pin_expired");
    expect(await rig.core.status()).toMatchObject({ pin: true });
    rig.network.offline = true;
    await answerOf(rig.core, { type: "unlock", password: PIN_PASSWORD });
    await rig.core.lock();
    expect(await answerOf(rig.core, { type: "unlockPin", pin: PIN })).toMatchObject({ state: "unlocked" });
  });

  it("answers the key store's loss and failure", async () => {
    const rig = await withPin();
    rig.keystore.failing = true;
    expect(await failureCode(rig, { type: "unlockPin", pin: PIN })).toBe("503 no_keystore");
    expect(record(rig)!.failures).toBe(0);
    rig.keystore.failing = false;
    rig.keystore.entry = null;
    expect(await failureCode(rig, { type: "unlockPin", pin: PIN })).toBe("401 pin_gone");
    expect(await rig.core.status()).toMatchObject({ pin: false });
  });

  it("is not offered to another account, and removePin never fails", async () => {
    const rig = await withPin();
    await rig.local.set({ deviceUnlock: { ...record(rig), userId: "someone-else" } });
    expect(await rig.core.status()).toMatchObject({ pin: false });
    expect(await failureCode(rig, { type: "unlockPin", pin: PIN })).toBe("409 no_pin");
    expect(await answerOf(rig.core, { type: "removePin" })).toMatchObject({ pin: false });
    expect(await answerOf(rig.core, { type: "removePin" })).toMatchObject({ pin: false });
    expect(rig.keystore.entry).toBeNull();
  });
});

describe("where the PIN's keys are kept", () => {
  it("neither store nor the key store holds the device-unlock key or the vault master key", async () => {
    const rig = await withPin();
    const { kek } = await deriveLoginKeys(PIN, record(rig)!.kdf);
    const duk = await unwrapWithKey(rig.keystore.entry, kek);
    await answerOf(rig.core, { type: "unlockPin", pin: PIN });
    const forms = (bytes: Uint8Array) => [encodeBase64Url(bytes), Buffer.from(bytes).toString("base64"), Buffer.from(bytes).toString("hex")];
    const kept = JSON.stringify([...rig.local.data.entries()]) + String(rig.keystore.entry);
    for (const secret of [duk, rig.kim.vmk]) {
      for (const form of forms(secret)) expect(kept.includes(form)).toBe(false);
    }
  });
});
