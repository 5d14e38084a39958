// The user's walk, continued: typing a login into another program's window from the quick window,
// unlocking with the phone, and the other devices a login can be sent to. Through the windows only;
// the phone and the second computer are played by the test against the stand-in.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { encryptJson } from "../../web/crypto";
import { coreRig, signInByCode, type CoreRig } from "../service/core-harness";
import { phoneRequests, PhoneSimulator, type AccountFixture } from "../service/standin/index";
import { useDarkTheme } from "./dark-theme";
import { useProgram, waitFor, type Program } from "./program";
import { ScreenUser } from "./screen-user";
import { signIn } from "./sign-in";
import { chooseTrayEntry } from "./tray";
import { keyboardMap, TypingReceiver } from "./typing-receiver";

const run = promisify(execFile);

const CONTROL = "\uE009";
const SHIFT = "\uE008";
const ENTER = "\uE007";

// Upper case and symbols need Shift; "é", "€" and "中" are not on the US layout at all (the program
// lends a spare key for each); the space and the quotes are where typing tools often go wrong.
const LOGIN = { title: "Typing club", username: "anna.types", password: `Tÿpé-€中 "q" <1>'s\\ß` };
const LAPTOP = "Anna's laptop";
const PHONE = "Anna's phone";
const PIN = "735102";

const WAITING = "Unlock with your fingerprint on your phone.";
const DENIED = "The request was denied on your phone.";
const TIMED_OUT = "Your phone did not answer in time.";
const FOCUS_MOVED = "The window you were typing into is gone or behind another. Nothing was typed.";

interface Walk {
  program: Program;
  main: ScreenUser;
  quick: ScreenUser;
  account: AccountFixture;
  phone: PhoneSimulator;
  laptop: CoreRig;
  received: string[];
}

async function state(program: Program): Promise<string> {
  const status = await program.callCore<{ state: string }>("status");
  if (!status.ok) throw new Error(`status failed: ${status.code}`);
  return status.value.state;
}

/** An account that may unlock with its phone, holding one login, with a phone and a second computer
 *  (another core) registered as its devices: what the user would have set up elsewhere. */
function useWalk(theme: "light" | "dark"): Walk {
  const program = useProgram();
  const walk = { program, main: new ScreenUser(program, "main", theme), quick: new ScreenUser(program, "quick", theme), received: [] } as unknown as Walk;
  beforeAll(async () => {
    walk.account = await signIn(program, { email: `typist-${theme}@example.org`, phone: true });
    program.service.canaries.add("the typed login's password", LOGIN.password);
    expect(await program.callCore("folders")).toMatchObject({ ok: true });
    expect(await program.callCore("itemSave", LOGIN)).toMatchObject({ ok: true });
    walk.phone = await PhoneSimulator.pair(program.service, walk.account);
    // The phone app registers its name as every client does: sealed under the account's key.
    const phoneId = walk.phone.phone.deviceId;
    program.service.state.devices.get(phoneId)!.encryptedName = await encryptJson(walk.account.vmk, `device-name:${phoneId}`, { name: PHONE });
    walk.laptop = coreRig({ deviceName: LAPTOP, clipboard: async (value) => void walk.received.push(value) });
    await signInByCode(walk.laptop.core, program.service, walk.account);
  }, 60_000);
  return walk;
}

/** The quick window by its global shortcut, as the user presses it in whichever window has the focus. */
async function openQuickByShortcut({ program }: Walk): Promise<void> {
  await run("xdotool", ["key", "--clearmodifiers", "ctrl+shift+space"], { env: program.env });
  await waitFor("the quick window", async () =>
    (await program.inWindow<boolean>("quick", "arguments[0](document.visibilityState === 'visible')")) || undefined, 10_000);
}

async function quickHidden({ program }: Walk): Promise<void> {
  await waitFor("the quick window to hide", async () =>
    (await program.inWindow<boolean>("quick", "arguments[0](document.visibilityState === 'hidden')")) || undefined, 10_000);
}

async function searchQuick(walk: Walk, text: string): Promise<string> {
  const field = await walk.quick.find('input[aria-label="Search Corvanith"]');
  await walk.program.driver.type(field, `${CONTROL}a${CONTROL}${text}`);
  await waitFor("the search text", async () => (await walk.program.inWindow<string>("quick", "arguments[0](document.activeElement.value)")) === text || undefined, 5_000);
  await walk.quick.shows(LOGIN.title);
  return field;
}

/** Locks from the tray; the main window (shown) then offers the unlock forms. */
async function lockFromTray({ program, main }: Walk, form: string): Promise<void> {
  await chooseTrayEntry(program.pid, "Lock");
  await chooseTrayEntry(program.pid, "Open Corvanith");
  await main.find(`[role="form"][aria-label="${form}"]`, 10_000);
  expect(await state(program)).toBe("locked");
}

/** "Ask my phone" on the unlock screen: the screen waits, and the phone shows one unlock request. */
async function askPhone({ main, phone }: Walk): Promise<string> {
  await main.click("Ask my phone");
  await main.shows(WAITING);
  const shown = await waitFor("the request on the phone", async () => (phone.pending().length === 1 ? phone.pending()[0] : undefined), 10_000);
  expect(shown).toMatchObject({ kind: "unlock" });
  return shown.id;
}

const SEND_PANEL = '[role="form"][aria-label="Send to another device"]';

/** Opens the login in the Passwords tab. */
async function openLogin({ program, main }: Walk): Promise<void> {
  await main.click("Passwords", "nav");
  const search = await main.find('section[aria-label="Passwords"] input[type="search"]');
  await program.driver.type(search, `${CONTROL}a${CONTROL}Typing`);
  await main.openRow(LOGIN.title);
}

/** Opens the login's "Send to another device" panel and answers the device names its "To" choice
 *  offers ([] when it says there is none). The tab's start-up sync builds an open login's view anew
 *  once it answers, which closes the panel: it is opened again then. */
async function openSendPanel(walk: Walk): Promise<string[]> {
  const { program, main } = walk;
  return waitFor("the devices to send to", async () => {
    if ((await program.driver.find(SEND_PANEL)) === undefined) {
      await main.press(await main.button("Send to another device", `section[aria-label="${LOGIN.title}"]`, 2_000));
    }
    return program.inWindow<string[] | null>(
      "main",
      `const form = document.querySelector(arguments[0]);
       if (!form) return arguments[1](null);
       if (form.textContent.includes("None of your other devices can receive right now.")) return arguments[1]([]);
       const to = [...form.querySelectorAll("label")].find((l) => l.firstChild.textContent.trim() === "To");
       arguments[1](to ? [...to.querySelectorAll("option")].map((o) => o.textContent) : null);`,
      SEND_PANEL,
    ).then((names) => names ?? undefined);
  }, 20_000);
}

describe("typing, the phone and the devices (light)", () => {
  const walk = useWalk("light");
  let receiver: TypingReceiver | undefined;
  afterAll(async () => receiver?.close());

  it("types the password, then the user name, into another program's window from the quick window", async () => {
    const { quick, program } = walk;
    // The user works in another program; the main window is closed to the tray.
    await program.inWindow("main", "globalThis.__corvanith.call({op:'window',action:'hide'}).then(() => arguments[0](null))");
    receiver = await TypingReceiver.start(program.env, "typing-receiver-light");
    await receiver.focus();
    const keysBefore = await keyboardMap(program.env);
    const keysGivenBack = () =>
      waitFor("the lent keys given back", async () => ((await keyboardMap(program.env)) === keysBefore ? true : undefined), 5_000);
    await openQuickByShortcut(walk);
    const field = await searchQuick(walk, "typing");
    // The window remembered the receiver, so typing is offered.
    expect(await quick.shows("Ctrl+Enter types it instead.")).toContain(LOGIN.username);
    await quick.picture("quick-type");
    await program.driver.type(field, `${CONTROL}${ENTER}${CONTROL}`);
    await receiver.received(LOGIN.password);
    await quickHidden(walk);
    // Exactly the password: no Enter, no leftover from the keys that started it.
    expect(receiver.text()).toBe(LOGIN.password);
    await keysGivenBack();

    // The receiver has the focus again, so the shortcut remembers it again.
    await openQuickByShortcut(walk);
    await program.driver.type(await searchQuick(walk, "typing"), `${CONTROL}${SHIFT}${ENTER}${SHIFT}${CONTROL}`);
    await receiver.received(LOGIN.password + LOGIN.username);
    await quickHidden(walk);
    expect(receiver.text()).toBe(LOGIN.password + LOGIN.username);
    await keysGivenBack();
  });

  it("says nothing was typed when the window to type into has gone meanwhile, and stays open", async () => {
    const { quick, program } = walk;
    await receiver!.focus();
    await openQuickByShortcut(walk);
    const field = await searchQuick(walk, "typing");
    await quick.shows("Ctrl+Enter types it instead.");
    await receiver!.close();
    await program.driver.type(field, `${CONTROL}${ENTER}${CONTROL}`);
    await quick.shows(FOCUS_MOVED);
    expect(await program.inWindow<string>("quick", "arguments[0](document.visibilityState)")).toBe("visible");
    await quick.picture("quick-type-gone");
    await program.driver.type(field, "\uE00C");
    await quickHidden(walk);
  });

  it("asks the phone to unlock: a denial, a request left unanswered and a cancelled one keep it locked", async () => {
    const { main, phone, program } = walk;
    await lockFromTray(walk, "Unlock");
    await askPhone(walk).then((id) => phone.deny(id));
    await main.shows(DENIED);
    await main.button("Ask my phone");
    expect(await state(program)).toBe("locked");

    const id = await askPhone(walk);
    await main.picture("unlock-phone-waiting");
    // As if the two minutes the request lives had passed without an answer on the phone.
    phoneRequests(program.service.state).find(id)!.expiresAt = program.service.state.clock.now();
    await main.shows(TIMED_OUT);
    expect(await main.text()).not.toContain(DENIED);
    expect(await state(program)).toBe("locked");
    await main.picture("unlock-phone-timed-out");

    const cancelled = await askPhone(walk);
    await main.click("Cancel");
    await main.gone(WAITING);
    await main.button("Ask my phone");
    expect(phoneRequests(program.service.state).status(phoneRequests(program.service.state).find(cancelled)!)).toBe("cancelled");
    expect(await state(program)).toBe("locked");
  });

  it("unlocks when the phone approves, and shows the Passwords tab", async () => {
    const { main, phone, program } = walk;
    await phone.approve(await askPhone(walk));
    await main.find("nav.tabs", 15_000);
    await main.shows("Search above, or open All or a list.");
    expect(await state(program)).toBe("unlocked");
  });

  it("lists the other devices, not this one, and sends the password to one of them", async () => {
    const { main, program, laptop } = walk;
    await openLogin(walk);
    await waitFor("the password sent to the laptop", async () => {
      expect((await openSendPanel(walk)).sort()).toEqual([LAPTOP, PHONE].sort());
      await main.picture("send-to-device");
      // The user picks the password and the laptop, as with the arrow keys in the two choices.
      await chooseOption(walk, await main.field("What", SEND_PANEL), "Password");
      await chooseOption(walk, await main.field("To", SEND_PANEL), LAPTOP);
      await main.press(await main.button("Send", SEND_PANEL, 2_000));
      return (await main.shows(`Sent to ${LAPTOP}. It waits there for two minutes.`, 5_000)) && true;
    }, 40_000);
    await waitFor("the clip on the laptop", async () => {
      await laptop.core.receive();
      return walk.received.length > 0 ? true : undefined;
    }, 15_000);
    // Sent once, and it is the password: what the laptop puts on its clipboard.
    expect(walk.received).toEqual([LOGIN.password]);
    expect(program.service.log.count("POST /api/clip")).toBe(1);
  });

  it("offers no device once the others are removed from the account", async () => {
    const { main, program, phone, laptop } = walk;
    const laptopId = (laptop.local.data.get("device") as { deviceId: string }).deviceId;
    for (const id of [phone.phone.deviceId, laptopId]) program.service.state.devices.get(id)!.revokedAt = program.service.state.clock.now();
    await main.click("‹ Back", `section[aria-label="${LOGIN.title}"]`);
    await openLogin(walk);
    expect(await openSendPanel(walk)).toEqual([]);
    expect(await main.text()).not.toContain(LAPTOP);
  });
});

/** Moves a drop-down's choice to `wanted` with the arrow keys, as a user without a mouse would. */
async function chooseOption({ program }: Walk, select: string, wanted: string): Promise<void> {
  const labels = await program.inWindow<string[]>("main", "arguments[1]([...arguments[0].options].map((o) => o.textContent))", {
    "element-6066-11e4-a52e-4f735466cecf": select,
  });
  const target = labels.indexOf(wanted);
  expect(target).toBeGreaterThanOrEqual(0);
  const current = await program.inWindow<number>("main", "arguments[1](arguments[0].selectedIndex)", { "element-6066-11e4-a52e-4f735466cecf": select });
  const key = target > current ? "\uE015" : "\uE013";
  await program.driver.type(select, key.repeat(Math.abs(target - current)));
  await waitFor(`${wanted} chosen`, async () =>
    (await program.inWindow<string>("main", "arguments[1](arguments[0].selectedOptions[0].textContent)", { "element-6066-11e4-a52e-4f735466cecf": select })) === wanted || undefined, 5_000);
}

describe("the PIN and phone unlock screens and the device list (dark)", () => {
  useDarkTheme();
  const walk = useWalk("dark");

  it("draws the PIN form with the phone offered, and the wait for the phone, dark", async () => {
    const { main, phone, program } = walk;
    expect(await program.callCore("setPin", { pin: PIN })).toMatchObject({ ok: true });
    await lockFromTray(walk, "Unlock with PIN");
    expect(await program.inWindow<boolean>("main", "arguments[0](matchMedia('(prefers-color-scheme: dark)').matches)")).toBe(true);
    await main.button("Ask my phone");
    await main.picture("unlock-pin");
    const id = await askPhone(walk);
    await main.picture("unlock-phone-waiting");
    await phone.approve(id);
    await main.find("nav.tabs", 15_000);
  });

  it("draws the devices to send to dark", async () => {
    await openLogin(walk);
    expect((await openSendPanel(walk)).sort()).toEqual([LAPTOP, PHONE].sort());
    await walk.main.picture("send-to-device");
  });
});
