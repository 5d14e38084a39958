// A Passwords tab long enough that its results draw only the rows near the window: what must keep
// working for rows that are not drawn (scrolling, keys, selection, drag and drop, "open-item").
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { manyLogins, scriptPasswords, standardLists } from "./harness/passwords-account";
import type { Screens } from "./harness/screens";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();
const COUNT = 400;
const VIEWPORT = { width: 1180, height: 760 };

async function openAll(): Promise<Screens> {
  const s = await harness.open({
    viewport: VIEWPORT,
    script: (core) => scriptPasswords(core, { logins: manyLogins(COUNT, ["work"]), folders: standardLists.map((f) => ({ ...f })) }),
  });
  await s.main.getByRole("button", { name: /^All/ }).click();
  await row(s.main, 0).waitFor();
  return s;
}

const title = (n: number) => `Account ${String(n).padStart(5, "0")}`;
const rows = (page: Page) => page.locator("section[aria-label='Passwords'] .items.cards li button");
const row = (page: Page, n: number) => rows(page).filter({ has: page.locator("strong", { hasText: title(n) }) });
const detail = (page: Page) => page.getByRole("region", { name: "Details" });
const scrollTo = (page: Page, where: "top" | "bottom") =>
  page.evaluate((end) => window.scrollTo(0, end === "top" ? 0 : document.documentElement.scrollHeight), where);

/** Whether the whole of the row's card lies inside the viewport. */
async function inView(page: Page, n: number): Promise<boolean> {
  const box = await row(page, n).boundingBox();
  return box !== null && box.y >= 0 && box.y + box.height <= VIEWPORT.height;
}

describe("a long result list", () => {
  it("draws only the rows near the window, and scrolls as if all were there", async () => {
    const s = await openAll();
    expect(await rows(s.main).count()).toBeLessThan(60);
    const scrollHeight = await s.main.evaluate(() => document.documentElement.scrollHeight);
    expect(scrollHeight).toBeGreaterThan(COUNT * 60);

    await scrollTo(s.main, "bottom");
    await row(s.main, COUNT - 1).waitFor();
    expect(await inView(s.main, COUNT - 1)).toBe(true);
    expect(await row(s.main, 0).count()).toBe(0);
    // The list does not grow or shrink under the user as rows are drawn.
    expect(await s.main.evaluate(() => document.documentElement.scrollHeight)).toBe(scrollHeight);

    await scrollTo(s.main, "top");
    await row(s.main, 0).waitFor();
  });

  it("scrolls the row an \"open-item\" request opens into view, marked", async () => {
    const s = await openAll();
    await s.shell.send("main", "open-item", { id: "item-00350" });
    await detail(s.main).getByRole("heading", { name: title(350) }).waitFor();
    await expect.poll(() => inView(s.main, 350)).toBe(true);
    expect(await row(s.main, 350).getAttribute("class")).toBe("on");

    // Nearer the top again: a second request scrolls back up.
    await s.shell.send("main", "open-item", { id: "item-00004" });
    await detail(s.main).getByRole("heading", { name: title(4) }).waitFor();
    await expect.poll(() => inView(s.main, 4)).toBe(true);
  });

  it("moves the keyboard focus row by row past the rows first drawn", async () => {
    const s = await openAll();
    const firstDrawn = await rows(s.main).count();
    await row(s.main, 0).focus();
    for (let n = 1; n <= firstDrawn + 10; n++) await s.main.keyboard.press("Tab");
    const focused = await s.main.evaluate(() => document.activeElement?.querySelector("strong")?.textContent);
    expect(focused).toBe(title(firstDrawn + 10));
    expect(await inView(s.main, firstDrawn + 10)).toBe(true);
  });

  it("selects a Shift range that runs through rows not drawn", async () => {
    const s = await openAll();
    await row(s.main, 2).click();
    await scrollTo(s.main, "bottom");
    await row(s.main, 390).click({ modifiers: ["Shift"] });
    await detail(s.main).getByText("389 passwords selected. Drag them onto a list to move them.").waitFor();

    await scrollTo(s.main, "top");
    await row(s.main, 0).waitFor();
    const marked = await rows(s.main).evaluateAll((buttons) =>
      buttons.map((b) => [b.querySelector("strong")!.textContent, b.classList.contains("on")] as const),
    );
    expect(marked.length).toBeGreaterThan(5);
    for (const [shown, on] of marked) {
      const n = Number(shown!.slice(-5));
      expect(on, shown!).toBe(n >= 2 && n <= 390);
    }
  });

  it("moves selected rows that are no longer drawn with the row dragged", async () => {
    const s = await openAll();
    await row(s.main, 1).click();
    await row(s.main, 3).click({ modifiers: ["Control"] });
    await scrollTo(s.main, "bottom");
    await row(s.main, 395).click({ modifiers: ["Control"] });
    await detail(s.main).getByText("3 passwords selected. Drag them onto a list to move them.").waitFor();
    expect(await row(s.main, 1).count()).toBe(0);

    // As a user does: the drag starts, then the page scrolls up to the tiles, and the dragged row
    // goes out of the drawn rows too.
    const from = (await row(s.main, 395).boundingBox())!;
    await s.main.mouse.move(from.x + 40, from.y + 20);
    await s.main.mouse.down();
    await s.main.mouse.move(from.x + 60, from.y + 30, { steps: 3 });
    await scrollTo(s.main, "top");
    await expect.poll(() => row(s.main, 395).count()).toBe(0);
    const to = (await s.main.getByRole("button", { name: /^Home/ }).boundingBox())!;
    await s.main.mouse.move(to.x + 10, to.y + 10, { steps: 3 });
    await s.main.mouse.up();
    await s.main.getByText("Moved 3 passwords to Passwords › Home.").waitFor();
    expect(s.core.callsOf("itemMove").map((c) => c.args)).toEqual([
      { id: "item-00001", folderId: "home" },
      { id: "item-00003", folderId: "home" },
      { id: "item-00395", folderId: "home" },
    ]);
    await expect.poll(() => s.main.getByRole("button", { name: /^Home/ }).textContent()).toBe("Home3");
  });
});
