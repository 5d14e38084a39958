// The style sheets in Chromium: both colour sets, the breakpoint, and pictures of the frame in
// each theme and width, kept under tests/artifacts/screens/ to be looked at.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { narrowWindow, type Screens, wideWindow } from "./harness/screens";
import { unlockedStatus } from "./harness/statuses";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

async function screens(...args: Parameters<typeof harness.open>): Promise<Screens> {
  const open = await harness.open(...args);
  await open.main.locator("header h1").waitFor();
  return open;
}

function variables(page: Page, names: string[]): Promise<Record<string, string>> {
  return page.evaluate((list) => {
    const style = getComputedStyle(document.documentElement);
    return Object.fromEntries(list.map((name) => [name, style.getPropertyValue(name).trim()]));
  }, names);
}

const colourSets = {
  light: { "--bg": "#f5f5f3", "--panel": "#ffffff", "--ink": "#1d2023", "--accent": "#8a5a1c", "--accent-ink": "#ffffff", "--danger": "#a4262c", "--ok": "#2f6f3a" },
  dark: { "--bg": "#16181a", "--panel": "#1f2225", "--ink": "#e8e9ea", "--accent": "#d09a4e", "--accent-ink": "#16181a", "--danger": "#ef6b73", "--ok": "#7bc48a" },
} as const;

describe("the theme", () => {
  it.each(["light", "dark"] as const)("takes the %s colour set from the system's preference", async (theme) => {
    const { main } = await screens({ theme });
    expect(await variables(main, Object.keys(colourSets[theme]))).toEqual(colourSets[theme]);
    const page = await main.evaluate(() => {
      const body = getComputedStyle(document.body);
      const header = getComputedStyle(document.querySelector("header")!);
      return { background: body.backgroundColor, ink: body.color, header: header.backgroundColor, font: body.fontSize, scheme: getComputedStyle(document.documentElement).colorScheme };
    });
    expect(page).toEqual({
      background: theme === "light" ? "rgb(245, 245, 243)" : "rgb(22, 24, 26)",
      ink: theme === "light" ? "rgb(29, 32, 35)" : "rgb(232, 233, 234)",
      header: theme === "light" ? "rgb(255, 255, 255)" : "rgb(31, 34, 37)",
      font: "14px",
      scheme: "light dark",
    });
  });

  it.each(["light", "dark"] as const)("keeps the fixed colours in the %s theme and dims disabled buttons", async (theme) => {
    const { main } = await screens({ theme });
    const looks = await main.evaluate(() => {
      const host = document.createElement("div");
      host.innerHTML =
        '<div class="tree-row chosen"></div><div class="vaultart ph"></div><button disabled>Save</button><button>Save</button>';
      document.querySelector("main")!.append(host);
      const [row, tile, off, on] = [...host.children].map((el) => getComputedStyle(el));
      return { chosen: row!.backgroundColor, letter: tile!.color, opacity: off!.opacity, offBackground: off!.backgroundColor, onBackground: on!.backgroundColor };
    });
    expect(looks.chosen).toBe("rgba(60, 120, 220, 0.2)");
    expect(looks.letter).toBe("rgb(255, 255, 255)");
    expect(looks.opacity).toBe("0.55");
    expect(looks.offBackground).toBe(looks.onBackground);
  });

  it.each([
    [wideWindow, 2, "sticky"],
    [narrowWindow, 1, "static"],
  ])("lays the list and detail out for a window of %o", async (viewport, columns, position) => {
    const { main } = await screens({ viewport });
    const layout = await main.evaluate(() => {
      const browse = document.createElement("div");
      browse.className = "browse";
      browse.innerHTML = '<div class="list"></div><div class="detail"></div>';
      document.querySelector("main")!.append(browse);
      const grid = getComputedStyle(browse).gridTemplateColumns.split(" ").length;
      return { grid, position: getComputedStyle(browse.querySelector(".detail")!).position };
    });
    expect(layout).toEqual({ grid: columns, position });
  });
});

describe("pictures of the frame", () => {
  it.each([
    ["light", wideWindow],
    ["dark", wideWindow],
    ["light", narrowWindow],
    ["dark", narrowWindow],
  ] as const)("in the %s theme at %o", async (theme, viewport) => {
    const size = `${viewport.width}x${viewport.height}`;
    const unlocked = await screens({ theme, viewport, status: unlockedStatus() });
    await unlocked.main.getByRole("button", { name: "Lock", exact: true }).waitFor();
    await unlocked.main.evaluate(() => document.fonts.ready);
    const icon = await unlocked.main.locator("header img").evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth);
    expect(icon).toBe(32);
    await unlocked.screenshot(`frame-unlocked-${theme}-${size}`);

    const failed = await screens({ theme, viewport, script: (core) => core.fail("status", 0, "offline") });
    await failed.main.locator(".problem").waitFor();
    await failed.screenshot(`frame-offline-${theme}-${size}`);
  });
});
