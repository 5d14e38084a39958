// A signed-in, unlocked program: an account made in the stand-in and signed in through core calls.
import { expect } from "vitest";
import { addAccount, type AccountFixture, type AccountOptions } from "../service/standin/index";
import type { Program } from "./program";

/** The weakest key-derivation strength the client accepts, so runs do not wait on derivations. */
export const FAST_KDF = { opslimit: 2, memlimit: 19_922_944 };

export async function signIn(program: Program, options: Partial<AccountOptions> = {}): Promise<AccountFixture> {
  const account = await addAccount(program.service, { email: "anna@example.org", password: "correct horse battery", ...FAST_KDF, ...options });
  const first = await program.callCore("signIn", { server: program.service.origin, email: account.email, password: account.password });
  expect(first).toMatchObject({ ok: true });
  expect(await program.callCore("signInCode", { code: account.code() })).toMatchObject({ ok: true, value: { state: "unlocked" } });
  return account;
}
