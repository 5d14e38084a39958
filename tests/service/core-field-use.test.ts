// Copy, typing, sending and generating through the client core against the stand-in, with the audit
// step; and received clips between two core instances signed in as two devices of one account.
import { randomUUID } from "node:crypto";
import { describe, expect, it, vi } from "vitest";
import type { CoreNotice } from "../../web/core";
import { effLargeWordList, totpNow } from "../../web/items";
import { answerOf, coreRig, signInByCode } from "./core-harness";
import { loginValue, seededCore, type SeededCore, refusal } from "./core-vault-seed";
import { useStandIn } from "./harness";
import { clipRelay } from "./standin/clip-relay";
import { addTenant } from "./standin/tenants";
import type { AccountFixture } from "./standin/fixture";
import { putItem } from "./vault-scenario";

const scenario = useStandIn();

const TOTP = "otpauth://totp/Example:kim?secret=JBSWY3DPEHPK3PXP&issuer=Example";

interface Taps {
  copies: [string, number][];
  typed: string[];
  notices: CoreNotice[];
  typing: (value: string) => Promise<unknown>;
}

function taps(): Taps {
  const t: Taps = { copies: [], typed: [], notices: [], typing: async () => null };
  return t;
}

async function seededWithTaps(
  more: Parameters<typeof seededCore>[1] = {},
  beforeSignIn?: Parameters<typeof seededCore>[2],
): Promise<SeededCore & { taps: Taps }> {
  const t = taps();
  const seeded = await seededCore(scenario.service, {
    clipboard: async (value, ms) => {
      t.copies.push([value, ms]);
      return null;
    },
    typeOut: async (value) => {
      t.typed.push(value);
      return t.typing(value);
    },
    notify: (notice) => {
      t.notices.push(notice);
    },
    ...more,
  }, beforeSignIn);
  return { ...seeded, taps: t };
}

/** The audit events the stand-in took, as {action, itemId, field}. */
function audited(): { action: string; itemId: string; field: string }[] {
  return scenario.service.log.byRoute("POST /api/audit/events").flatMap((entry) => {
    const body = JSON.parse(Buffer.from(entry.body).toString("utf8")) as { events: string };
    return (JSON.parse(body.events) as { action: string; itemId: string; field: string }[]).map(({ action, itemId, field }) => ({ action, itemId, field }));
  });
}

async function withPolicy(account: AccountFixture, policy: unknown): Promise<void> {
  const org = await addTenant(scenario.service, [account]);
  await org.publish(policy);
}

async function withCode(seeded: SeededCore): Promise<string> {
  const id = randomUUID();
  await putItem(seeded.seeder, seeded.lists.passwords, id, loginValue("Coded", { username: "kim" }, { totp: TOTP }));
  await answerOf(seeded.core, { type: "sync" });
  return id;
}

describe("copy", () => {
  it("copies a field for the policy's clear time and audits the use", async () => {
    const seeded = await seededWithTaps();
    expect(await answerOf(seeded.core, { type: "copy", id: seeded.items.gmail, field: "password" })).toEqual({ clearsIn: 30 });
    expect(seeded.taps.copies).toEqual([["gmail secret", 30_000]]);
    expect(audited()).toEqual([{ action: "item.copy", itemId: seeded.items.gmail, field: "password" }]);
  });

  it("copies the current one-time code", async () => {
    const seeded = await seededWithTaps();
    const id = await withCode(seeded);
    expect(await answerOf(seeded.core, { type: "copy", id, field: "totp" })).toEqual({ clearsIn: 30 });
    const [value] = seeded.taps.copies[0]!;
    expect([totpNow(TOTP).code, totpNow(TOTP, Date.now() - 30_000).code]).toContain(value);
  });

  it("reports a custom field to the audit with the colon replaced", async () => {
    const seeded = await seededWithTaps();
    await answerOf(seeded.core, { type: "copy", id: seeded.items.fill, field: "custom:1" });
    expect(seeded.taps.copies).toEqual([["4B", 30_000]]);
    expect(audited()).toEqual([{ action: "item.copy", itemId: seeded.items.fill, field: "custom_1" }]);
  });

  it.each([
    ["the password of a fill-only item", "fill", "password", { status: 403, code: "not_allowed" }],
    ["a hidden custom field of a fill-only item", "fill", "custom:0", { status: 403, code: "not_allowed" }],
    ["a field the item does not have", "gmail", "notes", { status: 403, code: "not_allowed" }],
    ["an unreadable item", "unreadable", "password", { status: 404, code: "not_found" }],
  ] as const)("refuses %s and copies nothing", async (_name, item, field, error) => {
    const seeded = await seededWithTaps();
    expect(await refusal(seeded.core, { type: "copy", id: seeded.items[item], field })).toEqual(error);
    expect(seeded.taps.copies).toEqual([]);
    expect(audited()).toEqual([]);
  });

  it("fails with the shell's text and audits nothing when the clipboard refuses", async () => {
    const seeded = await seededWithTaps({ clipboard: async () => Promise.reject(new Error("no display")) });
    expect(await refusal(seeded.core, { type: "copy", id: seeded.items.gmail, field: "username" })).toEqual({ status: 500, code: "error" });
    expect(audited()).toEqual([]);
  });

  it("answers after 3 s at most when the audit request hangs", async () => {
    const seeded = await seededWithTaps();
    const held = scenario.service.faults.hang("POST /api/audit/events");
    const started = Date.now();
    expect(await answerOf(seeded.core, { type: "copy", id: seeded.items.gmail, field: "username" })).toEqual({ clearsIn: 30 });
    expect(Date.now() - started).toBeLessThan(3_900);
    expect(held.held).toBe(1);
    held.release();
  });

  it.each([
    [300, 120],
    [90, 90],
  ])("reports the clear time the clipboard really keeps: a policy of %i s clears in %i s", async (policySeconds, expected) => {
    const seeded = await seededWithTaps({}, ({ account }) => withPolicy(account, { version: 1, clipClearSeconds: policySeconds }));
    await vi.waitFor(async () => {
      const answer = await answerOf<{ clearsIn: number }>(seeded.core, { type: "copy", id: seeded.items.gmail, field: "username" });
      expect(answer.clearsIn).toBe(expected);
    }, { timeout: 5_000 });
    expect(seeded.taps.copies.at(-1)).toEqual(["kim", expected * 1000]);
  });
});

describe("typeIn", () => {
  it("types the value and audits the fill", async () => {
    const seeded = await seededWithTaps();
    expect(await answerOf(seeded.core, { type: "typeIn", id: seeded.items.gmail, field: "username" })).toEqual({ typed: true });
    expect(seeded.taps.typed).toEqual(["kim"]);
    expect(audited()).toEqual([{ action: "item.fill", itemId: seeded.items.gmail, field: "username" }]);
  });

  it.each([
    ["typing that stopped part-way: audited", new Error("typing_stopped"), "typing_stopped", 1],
    ["the window that could not be brought back", new Error("focus_moved"), "focus_moved", 0],
    ["a failure given as a bare text", "focus_moved", "focus_moved", 0],
    ["no remembered window", new Error("no previous window"), "no_typing", 0],
    ["a command that cannot run", { message: 42 }, "no_typing", 0],
  ])("answers 409 for %s", async (_name, failure, code, events) => {
    const seeded = await seededWithTaps();
    seeded.taps.typing = async () => Promise.reject(failure);
    expect(await refusal(seeded.core, { type: "typeIn", id: seeded.items.gmail, field: "password" })).toEqual({ status: 409, code });
    expect(audited()).toHaveLength(events);
  });

  it("counts an unreadable one-time-code key as typing that could not run", async () => {
    const seeded = await seededWithTaps();
    const id = randomUUID();
    await putItem(seeded.seeder, seeded.lists.passwords, id, loginValue("Broken code", {}, { totp: "otpauth://totp/x?secret=" }));
    await answerOf(seeded.core, { type: "sync" });
    expect(await refusal(seeded.core, { type: "typeIn", id, field: "totp" })).toEqual({ status: 409, code: "no_typing" });
    expect(await refusal(seeded.core, { type: "copy", id, field: "totp" })).toEqual({ status: 500, code: "error" });
  });

  it("refuses without the typing option", async () => {
    const seeded = await seededWithTaps({ typeOut: undefined });
    expect(await refusal(seeded.core, { type: "typeIn", id: seeded.items.gmail, field: "username" })).toEqual({ status: 400, code: "bad_request" });
  });

  it("refuses a field that may not leave the vault", async () => {
    const typing = await seededWithTaps();
    expect(await refusal(typing.core, { type: "typeIn", id: typing.items.fill, field: "password" })).toEqual({ status: 403, code: "not_allowed" });
    expect(typing.taps.typed).toEqual([]);
  });
});

// Four words of the list hold the separator themselves ("t-shirt", "yo-yo"), so counting the
// separators miscounts about one passphrase in 400: read the words off the list instead.
// The list's words are lower-case letters and hyphens, so they stand in a pattern as they are.
const listWord = [...effLargeWordList].sort((a, b) => b.length - a.length).join("|");
const fiveListWords = new RegExp(`^(?:${listWord})(?:-(?:${listWord})){4}$`, "u");

describe("generate", () => {
  it.each([
    ["a password of the default length", {}, (value: string) => value.length === 20],
    ["a password of 12 digits", { length: 12, classes: { lower: false, upper: false, symbols: false } }, (value: string) => /^\d{12}$/u.test(value)],
    ["a passphrase of 5 words", { kind: "passphrase" }, (value: string) => fiveListWords.test(value)],
  ])("makes %s", async (_name, args, check) => {
    const seeded = await seededWithTaps();
    const answer = await answerOf<{ value: string; policy: unknown }>(seeded.core, { type: "generate", ...args });
    expect(check(answer.value)).toBe(true);
    expect(answer.policy).toEqual({ minLength: 0, minWords: 0, requireClasses: [] });
  });

  it.each([
    ["a length of 200", { length: 200 }],
    ["a length that is not a number", { length: "long" }],
    ["a passphrase of 30 words", { kind: "passphrase", words: 30 }],
  ])("answers 500 BAD_OPTIONS for %s", async (_name, args) => {
    const seeded = await seededWithTaps();
    expect(await refusal(seeded.core, { type: "generate", ...args })).toEqual({ status: 500, code: "BAD_OPTIONS" });
  });

  it("raises a passphrase to the policy's word count", async () => {
    const seeded = await seededWithTaps({}, ({ account }) => withPolicy(account, { version: 1, minWords: 4 }));
    await vi.waitFor(async () => {
      const answer = await answerOf<{ value: string; policy: { minWords: number } }>(seeded.core, { type: "generate", kind: "passphrase", words: 2 });
      expect(answer.policy.minWords).toBe(4);
      expect(answer.value).toMatch(/^[a-z]+(-[a-z]+){3}$/u);
    }, { timeout: 5_000 });
  });

  it("answers 423 while signed out", async () => {
    expect(await refusal(coreRig().core, { type: "generate" })).toEqual({ status: 423, code: "locked" });
  });
});

describe("two devices", () => {
  async function secondDevice(seeded: SeededCore) {
    const t = taps();
    const rig = coreRig({
      clipboard: async (value, ms) => {
        t.copies.push([value, ms]);
        return null;
      },
      notify: (notice) => {
        t.notices.push(notice);
      },
      deviceName: "Kim's other desktop",
    });
    await signInByCode(rig.core, scenario.service, seeded.account);
    await answerOf(rig.core, { type: "sync" });
    const deviceId = (rig.local.data.get("device") as { deviceId: string }).deviceId;
    return { ...rig, taps: t, deviceId };
  }

  it("sends a field to the other device, which takes it in once and refuses a replay", async () => {
    const seeded = await seededWithTaps();
    const other = await secondDevice(seeded);
    const targets = await answerOf<{ id: string; name: string }[]>(seeded.core, { type: "targets" });
    expect(targets.map((target) => target.id)).toContain(other.deviceId);
    expect(targets.find((target) => target.id === other.deviceId)).toEqual({ id: other.deviceId, name: "Kim's other desktop", platform: "desktop" });

    expect(await answerOf(seeded.core, { type: "send", id: seeded.items.gmail, field: "password", to: other.deviceId })).toEqual({
      sent: true,
      to: "Kim's other desktop",
    });
    expect(audited()).toEqual([{ action: "item.send", itemId: seeded.items.gmail, field: "password" }]);

    expect(await other.core.receive()).toEqual([{ copied: "password" }]);
    expect(other.taps.copies).toEqual([["gmail secret", 30_000]]);
    expect(other.taps.notices).toEqual([
      { id: expect.stringMatching(/^copied-\d+$/u), title: "Password copied", message: "From Corvanith desktop on Linux: Gmail. Cleared in 30 s." },
    ]);
    expect(await other.core.receive()).toEqual([]);

    // A relay that hands the same message out again: refused as a replay, nothing copied.
    const posted = scenario.service.log.byRoute("POST /api/clip").map((entry) => JSON.parse(Buffer.from(entry.body).toString("utf8")) as { id: string; fromDeviceId: string; toDeviceId: string; sealed: string; signature: string });
    clipRelay(scenario.service.state).inject(posted[0]!);
    expect(await other.core.receive()).toEqual([{ refused: "CLIP_REPLAY" }]);
    expect(other.taps.copies).toHaveLength(1);
    expect(other.taps.notices.at(-1)).toMatchObject({
      title: "Something sent to Corvanith here was refused",
      message: "It did not come from one of your devices (Corvanith desktop on Linux), or it could not be checked.",
    });
  });

  it("refuses a message from a device not in the account's list even after one fresh fetch", async () => {
    const seeded = await seededWithTaps();
    const other = await secondDevice(seeded);
    await answerOf(seeded.core, { type: "send", id: seeded.items.gmail, field: "username", to: other.deviceId });
    const posted = scenario.service.log.byRoute("POST /api/clip").map((entry) => JSON.parse(Buffer.from(entry.body).toString("utf8")) as { id: string; fromDeviceId: string; toDeviceId: string; sealed: string; signature: string });
    const relay = clipRelay(scenario.service.state);
    relay.take(other.deviceId);
    relay.inject({ ...posted[0]!, fromDeviceId: randomUUID() });
    const lists = scenario.service.log.count("GET /api/devices");
    expect(await other.core.receive()).toEqual([{ refused: "UNKNOWN_SENDER" }]);
    expect(scenario.service.log.count("GET /api/devices") - lists).toBeLessThanOrEqual(2);
    expect(other.taps.notices).toEqual([
      { id: expect.stringMatching(/^refused-\d+-0$/u), title: "Something sent to Corvanith here was refused", message: "It did not come from one of your devices, or it could not be checked." },
    ]);
    expect(other.taps.copies).toEqual([]);
  });

  it("runs one pass at a time: a second caller joins it, and the replay guard keeps every id", async () => {
    const seeded = await seededWithTaps();
    const other = await secondDevice(seeded);
    await answerOf(seeded.core, { type: "send", id: seeded.items.gmail, field: "username", to: other.deviceId });
    const [first, second] = await Promise.all([other.core.receive(), other.core.tick().then(() => other.core.receive())]);
    expect(first).toEqual([{ copied: "username" }]);
    expect(second === first || (Array.isArray(second) && second.length === 0)).toBe(true);
    expect(scenario.service.log.count("GET /api/clip")).toBeLessThanOrEqual(2);
    const seen = other.session.data.get("seen") as { id: string }[];
    expect(seen).toHaveLength(1);
  });

  it("refuses a send to a device that is not a target", async () => {
    const seeded = await seededWithTaps();
    expect(await refusal(seeded.core, { type: "send", id: seeded.items.gmail, field: "password", to: randomUUID() })).toEqual({ status: 404, code: "no_device" });
    expect(await refusal(seeded.core, { type: "send", id: seeded.items.fill, field: "password", to: randomUUID() })).toEqual({ status: 403, code: "not_allowed" });
  });

  it("answers an empty list while locked, without calling the service", async () => {
    const { core } = coreRig();
    const before = scenario.service.log.count("GET /api/clip");
    expect(await core.receive()).toEqual([]);
    expect(scenario.service.log.count("GET /api/clip")).toBe(before);
  });
});
