// The question before a browser extension's key receives the vault key, put to the main page's asker
// as the core puts it, over the screens of the frame.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { ExtensionKeyQuestion } from "../../web/core";
import type { Screens } from "./harness/screens";
import { lockedStatus, signedOutStatus } from "./harness/statuses";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const question: ExtensionKeyQuestion = {
  fingerprint: "3F9A 0C41 77DE 52B0 9E1A",
  server: "https://vault.example.org:8443",
  email: "ada@example.com",
};

const prompt = (page: Page) => page.getByRole("dialog", { name: "Unlock the browser extension?" });
const button = (page: Page, name: string) => prompt(page).getByRole("button", { name, exact: true });

/** Asks, and waits until the question is on the screen; `answer` settles with the reply. */
async function ask(s: Screens, asked: ExtensionKeyQuestion = question): Promise<{ answer: Promise<boolean> }> {
  const answer = s.askExtension(asked);
  await prompt(s.main).waitFor();
  return { answer };
}

describe("the browser-extension key question", () => {
  it("names the account, the server's host and the key's fingerprint", async () => {
    const s = await harness.open({ status: lockedStatus() });
    const { answer } = await ask(s);
    expect(await prompt(s.main).locator("#extension-key-account").textContent()).toBe(
      "A browser extension asks to be unlocked for ada@example.com on vault.example.org:8443. Allow it only if the extension shows this key:",
    );
    expect(await prompt(s.main).getByLabel("Key fingerprint").textContent()).toBe("3F9A 0C41 77DE 52B0 9E1A");
    await s.screenshot("extension-key-light");
    await button(s.main, "Don't allow").click();
    await answer;
  });

  const answers: [string, boolean, (page: Page) => Promise<void>][] = [
    ['"Allow"', true, (page) => button(page, "Allow").click()],
    ['"Don\'t allow"', false, (page) => button(page, "Don't allow").click()],
    ["Escape", false, (page) => page.keyboard.press("Escape")],
    ["the dialog closed otherwise", false, (page) => prompt(page).evaluate((dialog) => (dialog as HTMLDialogElement).close())],
    // The focus starts on the refusal, so a stray Enter never hands over the vault key.
    ["Enter at once", false, (page) => page.keyboard.press("Enter")],
  ];
  it.each(answers)("%s answers %s and takes the question away", async (_how, approved, act) => {
    const s = await harness.open({ status: lockedStatus() });
    const { answer } = await ask(s);
    await act(s.main);
    expect(await answer).toBe(approved);
    expect(await s.main.locator("dialog").count()).toBe(0);
  });

  it.each([
    ["the unlock screen", lockedStatus(), "Unlock", "Master password"],
    ["the sign-in screen", signedOutStatus(), "Sign in", "Email"],
  ])("shows over %s, which keeps what was typed", async (_screen, status, form, field) => {
    const s = await harness.open({ status, theme: "dark" });
    const input = s.main.getByRole("form", { name: form, exact: true }).getByLabel(field, { exact: true });
    await input.fill("typed before the question");
    const { answer } = await ask(s);
    expect(await prompt(s.main).evaluate((dialog) => dialog.matches(":modal"))).toBe(true);
    // The screen below takes no input while the question is open.
    expect(await prompt(s.main).evaluate((dialog) => dialog.contains(document.activeElement))).toBe(true);
    await expect(input.click({ timeout: 500 })).rejects.toThrow();
    await s.screenshot(`extension-key-over-${form === "Unlock" ? "unlock" : "sign-in"}-dark`);
    await button(s.main, "Allow").click();
    expect(await answer).toBe(true);
    await s.main.getByRole("form", { name: form, exact: true }).waitFor();
    expect(await input.inputValue()).toBe("typed before the question");
  });

  it("asks one question at a time; each answer goes to its own question", async () => {
    const s = await harness.open({ status: lockedStatus() });
    const { answer: first } = await ask(s);
    const second = s.askExtension({ ...question, fingerprint: "0000 1111 2222 3333 4444", email: "bo@example.com" });
    expect(await s.main.locator("dialog").count()).toBe(1);
    await button(s.main, "Allow").click();
    expect(await first).toBe(true);
    await prompt(s.main).getByText("0000 1111 2222 3333 4444").waitFor();
    expect(await prompt(s.main).locator("strong").textContent()).toBe("bo@example.com");
    await s.main.keyboard.press("Escape");
    expect(await second).toBe(false);
    expect(await s.main.locator("dialog").count()).toBe(0);
  });
});
