// The account screens over the program's own core and the stand-in sync service: every step goes
// through the screens, the core's answers are the real ones.
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { errorSentences } from "../../web/ui";
import { coreAccount } from "../service/core-harness";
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

it("signs in with a code, unlocks with the password and a PIN, and turns the PIN off after five wrong ones", async () => {
  const s = await harness.openRealCore();
  const kim = await coreAccount(s.service, { email: "kim@example.org", password: PASSWORD });
  const { main } = s;

  // Sign-in against the stand-in, then the authenticator code.
  await button(main, "Change").click();
  await main.getByLabel("Server", { exact: true }).fill(s.service.origin);
  await main.getByLabel("Email").fill("kim@example.org");
  await main.getByLabel("Master password").fill(PASSWORD);
  await button(main, "Continue").click();
  await form(main, "Two-step code").waitFor({ timeout: 20_000 });
  await main.getByLabel("The code from your authenticator app").fill(kim.code());
  await button(main, "Sign in").click();
  await unlockedWindow(main).waitFor({ timeout: 20_000 });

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
  await button(main, "Settings").click();
  await main.getByRole("tab", { name: "Security" }).click();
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
  await button(main, "Settings").click();
  await main.getByRole("tab", { name: "Security" }).click();
  await button(main, "Set PIN").waitFor();
}, 180_000);
