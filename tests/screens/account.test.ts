// Sign-in, second step and unlock in Chromium over the stand-in core; the phone polls run on the
// page's installed clock.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Screens } from "./harness/screens";
import { codeStatus, lockedStatus, signedOutStatus, unlockedStatus } from "./harness/statuses";
import { until } from "./harness/until";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const form = (page: Page, name: string) => page.getByRole("form", { name, exact: true });
const problemLine = (page: Page) => page.locator(".problem[role=alert]");
const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });

/** Lets the page's clock reach the next poll and waits for it to arrive at the core. */
async function nextPoll(s: Screens, type: string): Promise<void> {
  const before = s.core.callsOf(type).length;
  await s.context.clock.runFor(2000);
  await until(() => s.core.callsOf(type).length === before + 1);
}

describe("the sign-in screen", () => {
  it("sends the e-mail trimmed and the password as typed, then shows the second step", async () => {
    const s = await harness.open({ status: signedOutStatus() });
    s.core.answer("signIn", codeStatus({ email: "ada@example.com" }));
    await s.main.getByLabel("Email").fill("  ada@example.com ");
    await s.main.getByLabel("Master password").fill(" pass word ");
    await button(s.main, "Continue").click();
    await form(s.main, "Two-step code").waitFor();
    expect(s.core.callsOf("signIn")[0]?.args).toEqual({
      server: "https://sync.corvanith.org",
      email: "ada@example.com",
      password: " pass word ",
    });
  });

  it("keeps the fields and shows the sentence when the sign-in fails", async () => {
    const s = await harness.open({ status: signedOutStatus() });
    s.core.fail("signIn", 401, "bad_credentials");
    await s.main.getByLabel("Email").fill("ada@example.com");
    await s.main.getByLabel("Master password").fill("wrong");
    await button(s.main, "Continue").click();
    await problemLine(s.main).waitFor();
    expect(await s.main.getByLabel("Master password").inputValue()).toBe("wrong");
    expect(await s.main.getByLabel("Email").inputValue()).toBe("ada@example.com");
  });

  it("keeps phone-only off for a blank e-mail; it sends no password and reads the status", async () => {
    const s = await harness.open({ status: signedOutStatus() });
    const phoneOnly = button(s.main, "Sign in with phone only");
    await s.main.getByLabel("Email").fill("   ");
    expect(await phoneOnly.isDisabled()).toBe(true);
    await s.main.getByLabel("Email").fill(" ada@example.com");
    expect(await phoneOnly.isDisabled()).toBe(false);
    s.core.answer("signInPhoneFree", { number: 42, id: "r1" });
    s.core.answer("status", codeStatus({ free: true, asking: { number: 42 } }));
    await phoneOnly.click();
    await s.main.getByText("Pick 42 when your phone asks.").waitFor();
    expect(s.core.callsOf("signInPhoneFree")[0]?.args).toEqual({ server: "https://sync.corvanith.org", email: "ada@example.com" });
  });

  it('shows only the host until "Change" shows the whole address', async () => {
    const s = await harness.open({ status: signedOutStatus({ server: "https://vault.example.org:8443" }) });
    await s.main.getByText("Server: vault.example.org:8443").waitFor();
    expect(await s.main.getByLabel("Server").count()).toBe(0);
    await button(s.main, "Change").click();
    expect(await s.main.getByLabel("Server").inputValue()).toBe("https://vault.example.org:8443");
    await s.main.getByLabel("Server").fill("http://vault.example.org");
    await s.main.getByLabel("Email").fill("ada@example.com");
    await s.main.getByLabel("Master password").fill("pw");
    s.core.fail("signIn", 400, "bad_server");
    await button(s.main, "Continue").click();
    await problemLine(s.main).waitFor();
    expect(s.core.callsOf("signIn")[0]?.args.server).toBe("http://vault.example.org");
    expect(await s.main.getByLabel("Server").inputValue()).toBe("http://vault.example.org");
  });

  it.each([
    ["revoked", "This computer was removed from your devices, so Corvanith signed out here. Sign in again to add it back."],
    ["expired", "Corvanith signed out on this computer because its sign-in stopped working (it lapses after 30 days unused). Sign in again."],
    [
      "not_removed",
      "Corvanith forgot your account here, but could not remove this computer from your devices (it was locked or offline). Remove it under Devices in Corvanith on the web.",
    ],
    [null, null],
  ])("the notice for the reason %s", async (reason, notice) => {
    const s = await harness.open({ status: signedOutStatus({ reason }) });
    await form(s.main, "Sign in").waitFor();
    const notices = await s.main.locator("[role=form] .notice").allTextContents();
    expect(notices).toEqual(notice === null ? [] : [notice]);
  });
});

describe("the second-step screen", () => {
  it("sends the code and shows the unlocked window with the answer", async () => {
    const s = await harness.open({ status: codeStatus() });
    s.core.answer("signInCode", unlockedStatus());
    await s.main.getByLabel("The code from your authenticator app").fill("123 456");
    await button(s.main, "Sign in").click();
    await s.main.getByRole("button", { name: "Lock", exact: true }).waitFor();
    expect(s.core.callsOf("signInCode")[0]?.args).toEqual({ code: "123 456" });
  });

  it("with the phone required shows no code field and no Sign in button", async () => {
    const s = await harness.open({ status: codeStatus({ phoneRequired: true, phone: true }) });
    await s.main.getByText("Your organisation asks you to approve this sign-in on your phone.").waitFor();
    expect(await s.main.getByLabel("The code from your authenticator app").count()).toBe(0);
    expect(await button(s.main, "Sign in").count()).toBe(0);
    expect(await button(s.main, "Sign in with phone").count()).toBe(1);
    expect(await button(s.main, "Start again").count()).toBe(1);
  });

  it.each([
    ["denied", "The request was denied on your phone. Use your code instead."],
    ["expired", "Your phone did not answer in time. Try again, or use your code."],
    ["failed poll", null],
  ])("a %s answer ends the wait with its sentence and brings back the phone button", async (status, sentence) => {
    const s = await harness.open({ status: codeStatus({ phone: true }) });
    s.core.answer("signInPhone", { number: 7, id: "r1" });
    await button(s.main, "Sign in with phone").click();
    await s.main.getByText("Pick 7 when your phone asks.").waitFor();
    expect(await button(s.main, "Sign in with phone").count()).toBe(0);

    s.core.answerOnce("signInPhonePoll", { status: "pending" });
    await nextPoll(s, "signInPhonePoll");
    if (status === "failed poll") s.core.failOnce("signInPhonePoll", 0, "offline");
    else s.core.answerOnce("signInPhonePoll", { status });
    await nextPoll(s, "signInPhonePoll");
    await button(s.main, "Sign in with phone").waitFor();
    const alerts = await s.main.locator("[role=form] .notice[role=alert]").allTextContents();
    expect(alerts).toEqual(sentence === null ? [] : [sentence]);
    expect(await problemLine(s.main).count()).toBe(0);
    await s.context.clock.runFor(6000);
    expect(s.core.callsOf("signInPhonePoll")).toHaveLength(2);
  });

  it("an approval hands the answer's state on", async () => {
    const s = await harness.open({ status: codeStatus({ phone: true }) });
    s.core.answer("signInPhone", { number: 7, id: "r1" });
    s.core.answer("signInPhonePoll", { status: "approved", state: unlockedStatus() });
    await button(s.main, "Sign in with phone").click();
    await s.main.getByRole("status").waitFor();
    await nextPoll(s, "signInPhonePoll");
    await s.main.getByRole("button", { name: "Lock", exact: true }).waitFor();
  });

  it("drops a poll answer that arrives after Cancel", async () => {
    const s = await harness.open({ status: codeStatus({ phone: true }) });
    s.core.answer("signInPhone", { number: 7, id: "r1" });
    s.core.answer("signInPhoneCancel", codeStatus({ phone: true }));
    await button(s.main, "Sign in with phone").click();
    await s.main.getByRole("status").waitFor();
    const poll = s.core.hold("signInPhonePoll");
    await s.context.clock.runFor(2000);
    await poll.reached;
    await s.main.getByRole("status").getByRole("button", { name: "Cancel" }).click();
    await button(s.main, "Sign in with phone").waitFor();
    poll.answer({ status: "approved", state: unlockedStatus() });
    // Give the late answer time to reach the page before looking.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(await form(s.main, "Two-step code").count()).toBe(1);
    expect(await s.main.getByRole("button", { name: "Lock", exact: true }).count()).toBe(0);
    expect(s.core.callsOf("signInPhoneCancel")).toHaveLength(1);
  });

  it("mounted while a phone-only request is open, it polls from the start; Cancel leaves the waiting line", async () => {
    const s = await harness.open({ status: codeStatus({ free: true, phone: true, asking: { number: 42 } }) });
    s.core.answer("signInPhonePoll", { status: "pending" });
    await s.main.getByText("Pick 42 when your phone asks.").waitFor();
    expect(await s.main.getByLabel("The code from your authenticator app").count()).toBe(0);
    await nextPoll(s, "signInPhonePoll");
    await nextPoll(s, "signInPhonePoll");
    s.core.answer("signInPhoneCancel", codeStatus({ free: true }));
    await s.main.getByRole("status").getByRole("button", { name: "Cancel" }).click();
    await s.main.getByText("Waiting for your phone.").waitFor();
    s.core.answer("cancelSignIn", signedOutStatus());
    await button(s.main, "Use my password instead").click();
    await form(s.main, "Sign in").waitFor();
    expect(s.core.callsOf("cancelSignIn")).toHaveLength(1);
  });

  it('"Start again" cancels an open phone request first, then the sign-in', async () => {
    const s = await harness.open({ status: codeStatus({ phone: true, asking: { number: 3 } }) });
    s.core.answer("signInPhoneCancel", codeStatus());
    s.core.answer("cancelSignIn", signedOutStatus());
    await button(s.main, "Start again").click();
    await form(s.main, "Sign in").waitFor();
    expect(s.core.calls.filter((call) => call.type !== "status").map((call) => call.type)).toEqual([
      "signInPhoneCancel",
      "cancelSignIn",
    ]);
  });

  it('a timed-out sign-in keeps the screen up with its sentence', async () => {
    const s = await harness.open({ status: codeStatus() });
    s.core.fail("signInCode", 404, "no_sign_in");
    await s.main.getByLabel("The code from your authenticator app").fill("123456");
    await button(s.main, "Sign in").click();
    await problemLine(s.main).waitFor();
    expect(await problemLine(s.main).textContent()).toBe("That sign-in timed out. Start again.");
    expect(await form(s.main, "Two-step code").count()).toBe(1);
  });
});

describe("the unlock screen", () => {
  it.each([
    [true, "Unlock with PIN", "PIN"],
    [false, "Unlock", "Master password"],
  ])("with pin %s opens on the form %s", async (pin, name, field) => {
    const s = await harness.open({ status: lockedStatus({ pin }) });
    await form(s.main, name).waitFor();
    expect(await s.main.getByLabel(field, { exact: true }).evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await s.main.getByText("Unlock Corvanith for ada@example.com.").count()).toBe(1);
  });

  it("empties the PIN after a wrong PIN, stays on the PIN form, and switches to the password on request", async () => {
    const s = await harness.open({ status: lockedStatus({ pin: true }) });
    s.core.failOnce("unlockPin", 401, "bad_pin");
    await s.main.getByLabel("PIN", { exact: true }).fill("123456");
    await button(s.main, "Unlock").click();
    await problemLine(s.main).waitFor();
    expect(await problemLine(s.main).textContent()).toBe("That PIN is not right.");
    expect(await s.main.getByLabel("PIN", { exact: true }).inputValue()).toBe("");
    expect(s.core.callsOf("unlockPin")[0]?.args).toEqual({ pin: "123456" });
    await button(s.main, "Use the master password instead").click();
    await form(s.main, "Unlock").waitFor();
  });

  it("keeps the typed master password after a failure and unlocks with the next try", async () => {
    const s = await harness.open({ status: lockedStatus() });
    s.core.failOnce("unlock", 401, "bad_password");
    await s.main.getByLabel("Master password").fill("wrong one");
    await button(s.main, "Unlock").click();
    await problemLine(s.main).waitFor();
    expect(await s.main.getByLabel("Master password").inputValue()).toBe("wrong one");
    expect(await button(s.main, "Sign in again").count()).toBe(0);
    await s.main.getByLabel("Master password").fill("right one");
    await button(s.main, "Unlock").click();
    await s.main.getByRole("button", { name: "Lock", exact: true }).waitFor();
    expect(s.core.callsOf("unlock").map((call) => call.args)).toEqual([{ password: "wrong one" }, { password: "right one" }]);
  });

  it('after "password_changed", "Sign in again" signs in with the stored server and e-mail', async () => {
    const s = await harness.open({ status: lockedStatus({ server: "https://vault.example.org", email: "ada@example.com" }), theme: "dark" });
    s.core.failOnce("unlock", 401, "password_changed");
    s.core.answer("signIn", codeStatus());
    await s.main.getByLabel("Master password").fill("new password");
    await button(s.main, "Unlock").click();
    await button(s.main, "Sign in again").waitFor();
    await s.screenshot("unlock-password-changed-dark");
    await button(s.main, "Sign in again").click();
    await form(s.main, "Two-step code").waitFor();
    expect(s.core.callsOf("signIn")[0]?.args).toEqual({
      server: "https://vault.example.org",
      email: "ada@example.com",
      password: "new password",
    });
  });

  it("offers the phone only when the service does; a denial shows its sentence", async () => {
    const without = await harness.open({ status: lockedStatus() });
    await form(without.main, "Unlock").waitFor();
    expect(await button(without.main, "Ask my phone").count()).toBe(0);
    await without.close();

    const s = await harness.open({ status: lockedStatus({ phoneUnlock: true }) });
    s.core.answer("unlockPhone", { id: "u1" });
    s.core.answerOnce("unlockPhonePoll", { status: "denied" });
    await button(s.main, "Ask my phone").click();
    await s.main.getByText("Unlock with your fingerprint on your phone.").waitFor();
    await s.screenshot("unlock-phone-waiting-light");
    await nextPoll(s, "unlockPhonePoll");
    await s.main.getByText("The request was denied on your phone.").waitFor();
    expect(await button(s.main, "Ask my phone").count()).toBe(1);
  });
});

describe("signing out", () => {
  it("without waiting changes signs out at once", async () => {
    const s = await harness.open({ status: lockedStatus() });
    await button(s.main, "Sign out of this computer").click();
    await form(s.main, "Sign in").waitFor();
    expect(s.core.callsOf("signOut")).toHaveLength(1);
  });

  it("with waiting changes asks first; Cancel keeps everything, Sign out anyway signs out", async () => {
    const s = await harness.open({ status: lockedStatus({ pending: 3 }) });
    await button(s.main, "Sign out of this computer").click();
    const question = s.main.getByText("3 changes have not reached the service yet. Signing out discards them.");
    await question.waitFor();
    await s.screenshot("sign-out-question-light");
    await button(s.main, "Cancel").click();
    expect(await question.count()).toBe(0);
    expect(s.core.callsOf("signOut")).toHaveLength(0);

    await button(s.main, "Sign out of this computer").click();
    await button(s.main, "Sign out anyway").click();
    await form(s.main, "Sign in").waitFor();
    expect(s.core.callsOf("signOut")).toHaveLength(1);
  });
});
