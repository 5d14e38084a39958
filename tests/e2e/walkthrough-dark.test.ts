// The main screens again with the desktop in its dark theme: the pages follow it, and a picture of
// each is kept beside the light ones (tests/artifacts/e2e/<screen>-dark.png).
import { describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { useDarkTheme } from "./dark-theme";
import { useProgram } from "./program";
import { ScreenUser } from "./screen-user";
import { FAST_KDF, signInOnScreen } from "./sign-in";
import { chooseTrayEntry } from "./tray";

useDarkTheme();
const program = useProgram();
const main = new ScreenUser(program, "main", "dark");
const quick = new ScreenUser(program, "quick", "dark");
let account: AccountFixture;

describe("the screens in the dark theme", () => {
  it("draws the sign-in and second-step screens dark", async () => {
    account = await addAccount(program.service, { email: "night@example.org", password: "a walk after dark, slowly", ...FAST_KDF });
    await signInOnScreen(program, main, account, async (screen) => {
      if (screen === "sign-in") {
        expect(await program.inWindow<boolean>("main", "arguments[0](matchMedia('(prefers-color-scheme: dark)').matches)")).toBe(true);
        // The page's own background follows: a dark colour, not the light theme's.
        const background = await program.inWindow<string>("main", "arguments[0](getComputedStyle(document.body).backgroundColor)");
        const [r, g, b] = (background.match(/[0-9.]+/g) ?? []).map(Number);
        expect((r! + g! + b!) / 3).toBeLessThan(100);
      }
      await main.picture(screen);
    });
    await main.shows("Search above, or open All or a list.");
    await main.picture("passwords-empty");
  });

  it("draws a login's form and view dark", async () => {
    await main.click("New login");
    await main.fill("Name", "Night mail");
    await main.fill("Username", "anna.night");
    await main.fill("Password", "n1ght-0wl-pass", '[role="form"][aria-label="New login"]');
    await main.picture("new-login");
    await main.click("Save", '[role="form"][aria-label="New login"]');
    await main.find('section[aria-label="Night mail"]', 20_000);
    await main.shows("anna.night");
    await main.picture("login-shown");
  });

  it("draws the settings sections dark", async () => {
    await main.click("Settings", "header");
    for (const section of ["Security", "Devices", "Account"]) {
      await main.click(section, 'div[aria-label="Settings sections"]');
      await main.find(`div[role="tabpanel"][aria-label="${section}"]`);
      await main.picture(`settings-${section.toLowerCase()}`);
    }
  });

  it("draws the quick window and the unlock screen dark", async () => {
    await chooseTrayEntry(program.pid, "Quick search");
    const field = await quick.find('input[aria-label="Search Corvanith"]');
    await program.driver.type(field, "night");
    await quick.shows("Night mail");
    await quick.picture("quick-found");
    await chooseTrayEntry(program.pid, "Lock");
    await main.find('[role="form"][aria-label="Unlock"]', 10_000);
    await main.shows("night@example.org");
    await main.picture("unlock");
  });
});
