// The lock as a release build does it, with the desktop in its dark theme: the web process is
// replaced, the main window stays where it was and shows the unlock screen dark, unlocking by the
// master password works in the new page, and so does the quick window. The driver's session ends
// with the old process, so everything after the lock goes through the X server.
import { describe, expect, it } from "vitest";
import type { AccountFixture } from "../service/standin/index";
import { useDarkTheme } from "./dark-theme";
import { copyFromQuick, keepPicture, placeOf, shownWindow, unlockByTyping } from "./after-replacement";
import { useProgram, waitFor } from "./program";
import { signIn } from "./sign-in";
import { chooseTrayEntry } from "./tray";
import { waitForNewWebProcess, webProcesses } from "./web-process";

useDarkTheme();
const program = useProgram({ replaceWebProcessAtLock: true });
const LOGIN = { title: "Night bank", username: "anna", password: "N1ght-owl-counts-stars" };
let account: AccountFixture;

describe("a lock that replaces the web process, in the dark theme", () => {
  it("locks from the tray: a new web process, the same window, the unlock screen", async () => {
    account = await signIn(program, { email: "night-lock@example.org" });
    await program.callCore("folders");
    expect(await program.callCore("itemSave", LOGIN)).toMatchObject({ ok: true });
    await chooseTrayEntry(program.pid, "Open Corvanith");
    const main = await waitFor("the main window", () => shownWindow(program, "Corvanith"), 10_000);
    expect(await program.inWindow<boolean>("main", "arguments[0](matchMedia('(prefers-color-scheme: dark)').matches)")).toBe(true);
    const place = await placeOf(program, main);
    const [old] = webProcesses(program);
    expect(old).toBeDefined();

    await chooseTrayEntry(program.pid, "Lock");
    await waitForNewWebProcess(program, old!);
    // Give the new pages a moment to load and draw.
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    expect(await shownWindow(program, "Corvanith")).toBe(main);
    expect(await placeOf(program, main)).toBe(place);
    expect(await shownWindow(program, "Corvanith quick search")).toBeUndefined();
    await keepPicture(program, "unlock-after-lock", "dark");
  });

  it("unlocks by the master password in the new page, and the quick window copies after", async () => {
    await unlockByTyping(program, account.password);
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    await keepPicture(program, "unlocked-after-replacement", "dark");
    await copyFromQuick(program, "Night", LOGIN.password);
  });
});
