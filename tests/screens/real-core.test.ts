// The account screens over the program's own core and the stand-in sync service: every step goes
// through the screens, the core's answers are the real ones.
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import type { ExtensionUnlockAnswer } from "../../web/core";
import { encodeBase64Url, newBoxKeyPair, openSealed, sodiumReady } from "../../web/crypto";
import type { JsonValue } from "../../web/shell";
import { errorSentences } from "../../web/ui";
import { coreAccount } from "../service/core-harness";
import type { AccountFixture } from "../service/standin/index";
import type { RealCoreScreens } from "./harness/real-core";
import { until } from "./harness/until";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const PASSWORD = "Kim's long master password";
const PIN = "482913";

const form = (page: Page, name: string) => page.getByRole("form", { name, exact: true });
const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
const problemLine = (page: Page) => page.locator(".problem[role=alert]");
const unlockedWindow = (page: Page) => page.getByRole("navigation", { name: "Sections" });

async function lock(page: Page): Promise<void> {
  await button(page, "Lock").click();
  await button(page, "Unlock").waitFor();
}

const pinField = (page: Page) => form(page, "Unlock with PIN").getByLabel("PIN", { exact: true });

async function submitPin(page: Page, pin: string): Promise<void> {
  await pinField(page).fill(pin);
  await button(page, "Unlock").click();
}

/** A PIN the core refuses: answers the problem line once the answer has emptied the field. */
async function refusedPin(page: Page, pin: string): Promise<string | null> {
  await submitPin(page, pin);
  await expect.poll(() => pinField(page).inputValue(), { timeout: 20_000 }).toBe("");
  return problemLine(page).textContent();
}

/** Signs Kim in through the screens: the stand-in's address, her password, then the authenticator code. */
async function signIn(s: RealCoreScreens): Promise<AccountFixture> {
  const kim = await coreAccount(s.service, { email: "kim@example.org", password: PASSWORD });
  const { main } = s;
  await button(main, "Change").click();
  await main.getByLabel("Server", { exact: true }).fill(s.service.origin);
  await main.getByLabel("Email").fill("kim@example.org");
  await main.getByLabel("Master password").fill(PASSWORD);
  await button(main, "Continue").click();
  await form(main, "Two-step code").waitFor({ timeout: 20_000 });
  await main.getByLabel("The code from your authenticator app").fill(kim.code());
  await button(main, "Sign in").click();
  await unlockedWindow(main).waitFor({ timeout: 20_000 });
  return kim;
}

async function openSettings(page: Page, section: string): Promise<void> {
  await button(page, "Settings").click();
  await page.getByRole("tab", { name: section }).click();
  await page.getByRole("tabpanel", { name: section }).waitFor();
}

it("signs in with a code, unlocks with the password and a PIN, and turns the PIN off after five wrong ones", async () => {
  const s = await harness.openRealCore();
  const { main } = s;
  await signIn(s);

  // Locked, a wrong password keeps its text; the right one opens the window again.
  await lock(main);
  const password = form(main, "Unlock").getByLabel("Master password");
  await password.fill("not the password");
  await button(main, "Unlock").click();
  await problemLine(main).getByText(errorSentences.bad_password!).waitFor({ timeout: 20_000 });
  expect(await password.inputValue()).toBe("not the password");
  await password.fill(PASSWORD);
  await button(main, "Unlock").click();
  await unlockedWindow(main).waitFor({ timeout: 20_000 });

  // A PIN set in Settings; the key store now holds this computer's unlock secret.
  await openSettings(main, "Security");
  await form(main, "PIN").getByLabel("PIN", { exact: true }).fill(PIN);
  await main.getByLabel("The PIN again").fill(PIN);
  await button(main, "Set PIN").click();
  await main.getByRole("status").getByText("PIN set.", { exact: true }).waitFor({ timeout: 20_000 });
  expect(s.device.keystore.entry).not.toBeNull();
  expect(JSON.stringify([...s.device.store])).not.toContain(PIN);

  // Locked, the PIN form comes first and the PIN opens the window.
  await lock(main);
  await submitPin(main, PIN);
  await unlockedWindow(main).waitFor({ timeout: 20_000 });

  // Four wrong PINs say so; the fifth turns the PIN off.
  await lock(main);
  for (let attempt = 1; attempt <= 4; attempt++) expect(await refusedPin(main, "000000")).toBe(errorSentences.bad_pin);
  expect(await refusedPin(main, "000000")).toBe(errorSentences.pin_locked_out);
  await s.screenshot("real-core-pin-locked-out");
  expect(s.device.keystore.entry).toBeNull();

  // Even the right PIN no longer opens it; the master password does, and Settings offers a new PIN.
  expect(await refusedPin(main, PIN)).toBe(errorSentences.no_pin);
  await button(main, "Use the master password instead").click();
  await form(main, "Unlock").getByLabel("Master password").fill(PASSWORD);
  await button(main, "Unlock").click();
  await unlockedWindow(main).waitFor({ timeout: 20_000 });
  await openSettings(main, "Security");
  await button(main, "Set PIN").waitFor();
}, 180_000);

const prompt = (page: Page) => page.getByRole("dialog", { name: "Unlock the browser extension?" });

/** The fingerprint the user compares: BLAKE2b (10 bytes) of the key, in groups of four hex digits. */
async function fingerprintOf(publicKey: Uint8Array): Promise<string> {
  const sodium = await sodiumReady();
  return sodium.to_hex(sodium.crypto_generichash(10, publicKey, null)).toUpperCase().match(/.{4}/g)!.join(" ");
}

/** The answer the page sent back to the bridge for request `id`, once it has. */
async function nativeAnswer(s: RealCoreScreens, id: number): Promise<ExtensionUnlockAnswer> {
  const find = () =>
    s.shell.calls
      .flatMap(({ message }) => (message.op === "invoke" && message.cmd === "native_answer" && "args" in message ? [JSON.parse(message.args) as { id: number; answer: ExtensionUnlockAnswer }] : []))
      .find((call) => call.id === id);
  await until(() => find() !== undefined, 15_000);
  return find()!.answer;
}

it("asks over the screen that is up before an extension key gets the vault key; only Allow hands it over", async () => {
  const s = await harness.openRealCore({ theme: "dark" });
  const { main } = s;
  const kim = await signIn(s);
  await openSettings(main, "Devices");
  const extensionSwitch = main.getByLabel("Unlock the browser extension from here");
  // The box shows the core's answer, so it turns on only once the core has switched.
  await extensionSwitch.click();
  await expect.poll(() => extensionSwitch.isChecked()).toBe(true);
  expect(s.device.store.get("nativeHost")).toBe(true);

  const ask = async (id: number, publicKey: Uint8Array) => {
    const msg: JsonValue = { type: "unlock", server: s.service.origin, userId: kim.id, publicKey: encodeBase64Url(publicKey) };
    await s.shell.send("main", "native-ask", { id, msg });
  };
  const refusals: [string, (page: Page) => Promise<void>][] = [
    ["Don't allow", (page) => prompt(page).getByRole("button", { name: "Don't allow", exact: true }).click()],
    ["Escape", (page) => page.keyboard.press("Escape")],
  ];
  let id = 0;
  for (const [how, refuse] of refusals) {
    const extension = await newBoxKeyPair();
    await ask(++id, extension.publicKey);
    await prompt(main).getByText(await fingerprintOf(extension.publicKey), { exact: true }).waitFor();
    await refuse(main);
    expect({ how, answer: await nativeAnswer(s, id) }).toEqual({ how, answer: { ok: false, error: "locked" } });
  }

  const extension = await newBoxKeyPair();
  await ask(++id, extension.publicKey);
  await prompt(main).waitFor();
  expect(await prompt(main).locator("strong").textContent()).toBe("kim@example.org");
  // The Settings screen stays below the question, as it was.
  expect(await main.getByRole("tabpanel", { name: "Devices" }).isVisible()).toBe(true);
  await s.screenshot("real-core-extension-key-dark");
  await prompt(main).getByRole("button", { name: "Allow", exact: true }).click();
  const approved = await nativeAnswer(s, id);
  if (!approved.ok) throw new Error(`the approved key was refused: ${approved.error}`);
  expect(Buffer.from(await openSealed(approved.sealed, extension))).toEqual(Buffer.from(kim.vmk));
  expect(s.shell.windowActions("main")).toEqual(["show", "set-focus", "show", "set-focus", "show", "set-focus"]);

  // The approved key is remembered: the next request is answered without a question.
  await ask(++id, extension.publicKey);
  expect((await nativeAnswer(s, id)).ok).toBe(true);
  expect(await main.locator("dialog").count()).toBe(0);
  expect(await extensionSwitch.isChecked()).toBe(true);
}, 180_000);
