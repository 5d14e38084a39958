// A signed-in, unlocked program: an account made in the stand-in and signed in through core calls.
import { expect } from "vitest";
import { addAccount, type AccountFixture, type AccountOptions } from "../service/standin/index";
import type { Program } from "./program";
import { ENTER, type ScreenUser } from "./screen-user";
import { chooseTrayEntry } from "./tray";

/** The weakest key-derivation strength the client accepts, so runs do not wait on derivations. */
export const FAST_KDF = { opslimit: 2, memlimit: 19_922_944 };

export async function signIn(program: Program, options: Partial<AccountOptions> = {}): Promise<AccountFixture> {
  const account = await addAccount(program.service, { email: "anna@example.org", password: "correct horse battery", ...FAST_KDF, ...options });
  const first = await program.callCore("signIn", { server: program.service.origin, email: account.email, password: account.password });
  expect(first).toMatchObject({ ok: true });
  expect(await program.callCore("signInCode", { code: account.code() })).toMatchObject({ ok: true, value: { state: "unlocked" } });
  return account;
}

/** Signs in as a user does: the window opened from the tray, e-mail, master password, the server
 *  changed to the stand-in, Continue, the two-step code and Enter; ends on the tabs. `onScreen` is
 *  called on the sign-in and the two-step screens (for their pictures). */
export async function signInOnScreen(
  program: Program,
  main: ScreenUser,
  account: AccountFixture,
  onScreen: (screen: "sign-in" | "two-step") => Promise<void> = async () => undefined,
): Promise<void> {
  // The window starts hidden, and a hidden window draws nothing.
  await chooseTrayEntry(program.pid, "Open Corvanith");
  await main.find('[role="form"][aria-label="Sign in"]');
  await onScreen("sign-in");
  await main.fill("Email", account.email);
  await main.fill("Master password", account.password, '[role="form"][aria-label="Sign in"]');
  await main.click("Change", '[role="form"][aria-label="Sign in"]');
  await main.fill("Server", program.service.origin);
  await main.click("Continue");
  const code = await main.find('[role="form"][aria-label="Two-step code"] input');
  await onScreen("two-step");
  await program.driver.type(code, account.code() + ENTER);
  await main.find("nav.tabs", 30_000);
}
