// The browser extension's unlock through the relay program: the program started as a browser starts
// its native-messaging host, the question in the main window answered by clicking, the vault key
// sealed to the extension's key only when allowed.
import { beforeAll, describe, expect, it } from "vitest";
import type { AccountFixture } from "../service/standin/index";
import { sodiumReady } from "../service/standin/sodium";
import { useProgram, waitFor } from "./program";
import { relayAsk } from "./relay";
import { signIn } from "./sign-in";

const program = useProgram();
let account: AccountFixture;

const ALLOW = "Allow";
const DECLINE = "Don't allow";

async function extensionKeys() {
  const sodium = await sodiumReady();
  const pair = sodium.crypto_box_keypair();
  const b64u = (bytes: Uint8Array) => sodium.to_base64(bytes, sodium.base64_variants.URLSAFE_NO_PADDING);
  return {
    publicKey: b64u(pair.publicKey),
    open(sealed: string): Uint8Array {
      expect(sealed.startsWith("v1.")).toBe(true);
      const box = sodium.from_base64(sealed.slice(3), sodium.base64_variants.URLSAFE_NO_PADDING);
      return sodium.crypto_box_seal_open(box, pair.publicKey, pair.privateKey);
    },
  };
}

/** Asks through the relay and, while the relay waits, answers the main window's question. */
async function askAndAnswer(publicKey: string, button: string | null): Promise<unknown> {
  const answer = relayAsk({ type: "unlock", server: program.service.origin, userId: account.id, publicKey }, program.env);
  if (button !== null) {
    await program.driver.switchTo(program.handles.main);
    const xpath = `//dialog[@open]//button[normalize-space()="${button}"]`;
    const found = await waitFor(`the "${button}" button`, () => program.driver.find(xpath, "xpath"), 8_000);
    await program.driver.click(found);
    return answer;
  }
  const answered = await answer;
  // A key already decided is not asked about: no question is left open in the main window.
  await program.driver.switchTo(program.handles.main);
  expect(await program.driver.find("//dialog[@open]", "xpath")).toBeUndefined();
  return answered;
}

beforeAll(async () => {
  account = await signIn(program);
  expect(await program.callCore("setExtensionUnlock", { on: true })).toMatchObject({ ok: true });
}, 60_000);

describe("the browser extension's unlock through the relay", () => {
  it("seals the vault key to an allowed extension key, and does not ask again for it", async () => {
    const keys = await extensionKeys();
    const answer = (await askAndAnswer(keys.publicKey, ALLOW)) as { ok: boolean; sealed: string };
    expect(answer.ok).toBe(true);
    expect(Buffer.from(keys.open(answer.sealed))).toEqual(Buffer.from(account.vmk));

    const again = (await askAndAnswer(keys.publicKey, null)) as { ok: boolean; sealed: string };
    expect(again.ok).toBe(true);
    expect(Buffer.from(keys.open(again.sealed))).toEqual(Buffer.from(account.vmk));
  });

  it("answers locked to a declined key, and stays declined without asking", async () => {
    const keys = await extensionKeys();
    expect(await askAndAnswer(keys.publicKey, DECLINE)).toEqual({ ok: false, error: "locked" });
    expect(await askAndAnswer(keys.publicKey, null)).toEqual({ ok: false, error: "locked" });
  });

  it("answers off once the extension unlock is turned off", async () => {
    expect(await program.callCore("setExtensionUnlock", { on: false })).toMatchObject({ ok: true });
    const keys = await extensionKeys();
    expect(await askAndAnswer(keys.publicKey, null)).toEqual({ ok: false, error: "off" });
  });
});
