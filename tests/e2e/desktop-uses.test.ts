// The program's desktop parts driven for real: the tray menu over the session bus, the clipboard as
// another X client reads it, the quick window opened from the tray while the main window is hidden.
import { beforeAll, describe, expect, it } from "vitest";
import type { AccountFixture } from "../service/standin/index";
import { useProgram, waitFor } from "./program";
import { signIn } from "./sign-in";
import { chooseTrayEntry } from "./tray";
import { clipboardTargets, readClipboard } from "./x-clipboard";

const program = useProgram();
let account: AccountFixture;
let itemId: string;
const SECRET = "tr0ub4dor&3-for-the-clipboard";

async function state(): Promise<string> {
  const status = await program.callCore<{ state: string }>("status");
  if (!status.ok) throw new Error(`status failed: ${status.code}`);
  return status.value.state;
}

async function inMain<T>(script: string, ...args: unknown[]): Promise<T> {
  return program.inWindow<T>("main", script, ...args);
}

beforeAll(async () => {
  account = await signIn(program);
  program.service.canaries.add("e2e login password", SECRET);
  // The first look at the lists makes the personal "Passwords" list a new account lacks.
  expect(await program.callCore("folders")).toMatchObject({ ok: true });
  const saved = await program.callCore<string>("itemSave", { title: "Mail", username: "anna", password: SECRET, uri: "https://mail.example.org" });
  if (!saved.ok) throw new Error(`itemSave failed: ${saved.code}`);
  itemId = saved.value;
}, 60_000);

describe("the program's desktop parts", () => {
  it("locks from the tray menu and unlocks with the password typed into the page", async () => {
    await chooseTrayEntry(program.pid, "Lock");
    await waitFor("the lock", async () => ((await state()) === "locked" ? true : undefined), 10_000);

    const field = '[role="form"][aria-label="Unlock"] input[type="password"]';
    await program.driver.switchTo(program.handles.main);
    const input = await waitFor("the unlock form", () => program.driver.find(field), 10_000);
    await program.driver.type(input, "not the password");
    await program.driver.click((await program.driver.find('[role="form"][aria-label="Unlock"] button[type="submit"]'))!);
    await waitFor("the refusal", async () => ((await inMain<boolean>("arguments[0](document.querySelector('[role=alert]') !== null)")) ? true : undefined), 10_000);
    expect(await state()).toBe("locked");

    await inMain(`document.querySelector(arguments[0]).value = ""; arguments[1](null);`, field);
    const again = (await program.driver.find(field))!;
    await program.driver.type(again, account.password);
    await program.driver.click((await program.driver.find('[role="form"][aria-label="Unlock"] button[type="submit"]'))!);
    await waitFor("the unlock", async () => ((await state()) === "unlocked" ? true : undefined), 15_000);
    await waitFor("the unlock form to go", async () => ((await program.driver.find(field)) === undefined ? true : undefined), 10_000);
  });

  it("copies a password that another X client reads, marked as secret for clipboard managers", async () => {
    expect(await program.callCore("copy", { id: itemId, field: "password" })).toMatchObject({ ok: true });
    expect(await readClipboard()).toBe(SECRET);
    expect(await clipboardTargets()).toContain("x-kde-passwordManagerHint");
    expect(await readClipboard("x-kde-passwordManagerHint")).toBe("secret");
  });

  it("opens the quick window from the tray while the main window is hidden and copies from its rows", async () => {
    await inMain("globalThis.__corvanith.call({ op: 'window', action: 'hide' }).then(() => arguments[0](null))");
    await program.callCore("copy", { id: itemId, field: "username" });
    expect(await readClipboard()).toBe("anna");

    await chooseTrayEntry(program.pid, "Quick search");
    await program.driver.switchTo(program.handles.quick);
    const search = await waitFor("the quick search field", () => program.driver.find('input[aria-label="Search Corvanith"]'), 10_000);
    await program.driver.type(search, "mai");
    const rows = await waitFor("the rows", async () => {
      const titles = await program.inWindow<string[]>("quick", "arguments[0]([...document.querySelectorAll('ul.items li')].map((li) => li.textContent))");
      return titles.some((title) => title.includes("Mail")) ? titles : undefined;
    }, 10_000);
    expect(rows).toHaveLength(1);
    // Enter copies the chosen row's password, asked of the hidden main window, and hides the quick window.
    await program.driver.type(search, "\uE007");
    await waitFor("the password on the clipboard", async () => ((await readClipboard()) === SECRET ? true : undefined), 10_000);
    const visible = await inMain<boolean>("arguments[0](document.visibilityState === 'visible')");
    expect(visible).toBe(false);
  });
});
