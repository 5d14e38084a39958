// What the clock, the reads and the actions redraw on the Codes tab: a tick and a read that only
// brings new codes redraw no card, a changed row redraws its own card only, and the buttons that
// wait for an action follow `busy` without any card being drawn again.
import { expect, it } from "vitest";
import type { CodeRow } from "../../../web/core";
import { countRenders } from "../harness/render-counts";
import { useScreens } from "../harness/use-screens";
import { codeList, codeRow } from "./code-fixtures";
import { openCodes } from "./open-codes";

const harness = useScreens();

const cardRenders = (counts: Record<string, number>) => counts["li.auth-card"] ?? 0;
const lineRenders = (counts: Record<string, number>) => counts["div.auth-code"] ?? 0;

it("a tick and a read at a period's end redraw no card; a changed row redraws its own card only", async () => {
  const state = { github: { code: "492039", remaining: 3, favourite: true }, bank: { code: "1234567", remaining: 3 } };
  const s = await openCodes(harness, () =>
    codeList([
      codeRow("github", { name: "GitHub", ...state.github }),
      codeRow("bank", { name: "Bank", favourite: true, folderId: "home", ...state.bank }),
    ]),
    { script: (core) => core.answer("authFavourite", { ok: true }) },
  );
  await s.main.getByRole("button", { name: /^All/ }).click();
  const left = s.main.locator(".auth-left");
  await expect.poll(() => left.allTextContents()).toEqual(["3s", "3s"]);
  const counts = await countRenders(s.main);

  await s.context.clock.runFor(2_000);
  await expect.poll(() => left.allTextContents()).toEqual(["1s", "1s"]);
  expect(await s.main.locator(".auth-code.low").count()).toBe(2);
  state.github = { ...state.github, code: "111222", remaining: 30 };
  state.bank = { code: "7654321", remaining: 30 };
  await s.context.clock.runFor(1_000);
  await expect.poll(() => s.main.locator(".totp").allTextContents()).toEqual(["111 222", "765 4321"]);
  await expect.poll(() => left.allTextContents()).toEqual(["30s", "30s"]);
  expect(await s.main.locator(".auth-code.low").count()).toBe(0);
  expect(await left.first().getAttribute("title")).toBe("30 seconds left");
  let seen = await counts.read();
  expect([cardRenders(seen), lineRenders(seen)]).toEqual([0, 0]);
  expect(Object.keys(seen).filter((key) => key.includes("favourite"))).toEqual([]);

  state.github = { ...state.github, favourite: false };
  await s.main.getByRole("button", { name: "Remove GitHub from favourites" }).click();
  await s.main.getByRole("button", { name: "Make GitHub a favourite" }).waitFor();
  seen = await counts.read();
  expect(cardRenders(seen)).toBe(1);
  expect(seen["button.secondary[Make GitHub a favourite]"]).toBe(1);
  expect(seen["button.secondary[Remove Bank from favourites]"]).toBeUndefined();
  // The card drawn again keeps the code and seconds written into it.
  expect(await s.main.locator(".totp").allTextContents()).toEqual(["111 222", "765 4321"]);
  expect(await left.allTextContents()).toEqual(["30s", "30s"]);
});

it("the buttons that wait for an action are disabled while one runs, and only those", async () => {
  const s = await openCodes(harness, codeList([codeRow("github", { name: "GitHub", favourite: true }), codeRow("bank", { name: "Bank", favourite: true })]));
  await s.main.locator(".auth-card").nth(1).waitFor();
  const held = s.core.hold("authFavourite");
  await s.main.getByRole("button", { name: "Remove GitHub from favourites" }).click();
  await held.reached;
  const bank = s.main.locator(".auth-card").filter({ hasText: "Bank" });
  const states = () =>
    Promise.all([
      bank.getByRole("button", { name: "Remove Bank from favourites" }).isDisabled(),
      bank.getByRole("button", { name: "Rename Bank" }).isDisabled(),
      bank.getByRole("button", { name: "Copy" }).isDisabled(),
      bank.getByRole("combobox", { name: "Move Bank to" }).isDisabled(),
    ]);
  await expect.poll(states).toEqual([true, true, false, false]);
  held.answer({ ok: true });
  await expect.poll(states).toEqual([false, false, false, false]);
});

it("codes out of view are current, and seconds that come into view are current at once", async () => {
  let reads = 0;
  const rows = (): CodeRow[] =>
    Array.from({ length: 40 }, (_, i) =>
      codeRow(`c${i}`, { name: `Account ${i}`, favourite: true, code: reads === 0 ? "100000" : "222333", remaining: reads === 0 ? 6 : 30 }),
    );
  const s = await openCodes(harness, () => {
    const list = codeList(rows());
    reads++;
    return list;
  });
  const last = s.main.locator(".auth-card").last();
  await last.waitFor({ state: "attached" });
  await s.context.clock.runFor(6_000);
  await expect.poll(() => s.core.callsOf("authList").length).toBe(2);
  await expect.poll(() => last.locator(".totp").textContent()).toBe("222 333");
  await s.context.clock.runFor(4_000);
  await expect.poll(() => s.main.locator(".auth-left").first().textContent()).toBe("26s");
  await last.scrollIntoViewIfNeeded();
  await expect.poll(() => last.locator(".auth-left").textContent()).toBe("26s");
  expect(await last.locator(".auth-left").getAttribute("title")).toBe("26 seconds left");
});
