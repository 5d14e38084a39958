// Passwords tab and quick window figures in headless Chromium over the stand-in core (the screen
// harness, real clock). Not a timed test; run:
//   npx vitest run --config tests/bench/screens-bench.config.ts
// Figures (median of RUNS, each from the input event to the next painted frame):
// - 5,000 logins: "All" painted (target ≤ 300 ms); a keystroke in the search to the filtered list
//   (target ≤ 100 ms); a click on a row to its details (target ≤ 100 ms, with the core's answer
//   crossing the harness's page-to-Node binding);
// - quick window over 10,000 logins: a keystroke to its rows (target ≤ 100 ms, the request going
//   through the main page and back as in the program).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";
import { type Login, manyLogins, pathOf, scriptPasswords, standardLists } from "../screens/harness/passwords-account";
import { type ScreensHarness, startScreens } from "../screens/harness/screens";

const RUNS = 7;
let harness: ScreensHarness;

beforeAll(async () => {
  harness = await startScreens();
});
afterAll(async () => harness.close());

/** Runs `act` in the page and answers the ms until `done` holds and a frame has been painted. */
async function timeInPage(page: Page, act: string, done: string): Promise<number> {
  return page.evaluate(
    ([actBody, doneBody]) =>
      new Promise<number>((resolve, reject) => {
        const act = new Function(actBody!) as () => void;
        const done = new Function(doneBody!) as () => boolean;
        const start = performance.now();
        const give = setTimeout(() => reject(new Error(`not done: ${doneBody}`)), 10_000);
        const check = () => {
          if (!done()) return requestAnimationFrame(check);
          // The frame after the change has been painted once the next one starts.
          requestAnimationFrame(() => {
            clearTimeout(give);
            resolve(performance.now() - start);
          });
        };
        act();
        requestAnimationFrame(check);
      }),
    [act, done],
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const report = (name: string, values: number[], target: number) =>
  console.log(`${name}: median ${median(values).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms (target ≤ ${target} ms)`);

/** How many logins the tab's search finds: title, user name, address and list path contain the key. */
function matchCount(logins: readonly Login[], query: string): number {
  const key = query.trim().toLowerCase();
  return logins.filter((l) => [l.title, l.username ?? "", l.uri ?? "", pathOf(standardLists, l.folderId)].join("\n").toLowerCase().includes(key)).length;
}

const typeInto = (selector: string, text: string) =>
  `const field = document.querySelector(${JSON.stringify(selector)}); field.value = ${JSON.stringify(text)}; field.dispatchEvent(new Event("input", { bubbles: true }));`;

it("Passwords tab with 5,000 logins", async () => {
  const logins = manyLogins(5_000, ["work", "home", "banks"]);
  const s = await harness.open({ realClock: true, script: (core) => scriptPasswords(core, { logins, folders: standardLists }) });
  try {
    await s.main.getByRole("button", { name: /^All/ }).waitFor();
    // The results draw only the rows near the window: a list is shown when its heading has the
    // number of results and its first rows are drawn.
    const shows = (count: number, first?: string) =>
      `return document.querySelector('h2 .count')?.textContent === '${count}' && ` +
      (first === undefined
        ? `(${count} === 0 || document.querySelector('section[aria-label=Passwords] .items.cards li') !== null);`
        : `document.querySelector('section[aria-label=Passwords] .items.cards li strong')?.textContent === ${JSON.stringify(first)};`);
    const allPainted: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      allPainted.push(await timeInPage(s.main, "[...document.querySelectorAll('.foldericons button')].find((b) => b.textContent.startsWith('All')).click();", shows(5000, "Account 00000")));
      await s.main.locator(".crumbs button", { hasText: "Passwords" }).click();
      await s.main.getByText("Search above, or open All or a list.").waitFor();
    }
    report("All painted", allPainted, 300);

    await s.main.getByRole("button", { name: /^All/ }).click();
    const keystrokes: number[] = [];
    const queries = ["a", "ac", "acc", "account 0", "account 01", "account 012", "account 0123", "user49", "user499", "site4999"];
    for (const query of queries) {
      keystrokes.push(await timeInPage(s.main, typeInto("input[type=search]", query), shows(matchCount(logins, query))));
    }
    report("keystroke to filtered list", keystrokes, 100);

    await s.main.evaluate(typeInto("input[type=search]", ""));
    const clicks: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      const title = `Account ${String(run * 611).padStart(5, "0")}`;
      // Scrolled to the row first, as a user would before clicking it.
      await s.main.evaluate((index) => {
        const list = document.querySelector<HTMLElement>("section[aria-label=Passwords] .items.cards")!;
        const [first, second] = [...list.querySelectorAll("li")].map((li) => li.getBoundingClientRect().top);
        const stride = second! - first!;
        window.scrollTo(0, first! + window.scrollY + (index - Number(list.querySelector("li strong")!.textContent!.slice(-5))) * stride - 200);
      }, run * 611);
      await s.main.locator(".items.cards li strong", { hasText: title }).waitFor();
      clicks.push(
        await timeInPage(
          s.main,
          `[...document.querySelectorAll('.items.cards li button')].find((b) => b.querySelector('strong').textContent === ${JSON.stringify(title)}).click();`,
          `return document.querySelector('.detail h3')?.textContent === ${JSON.stringify(title)};`,
        ),
      );
    }
    report("click to details", clicks, 100);
  } finally {
    await s.close();
  }
});

it("quick window with 10,000 logins", async () => {
  const s = await harness.open({
    realClock: true,
    quick: true,
    script: (core) => scriptPasswords(core, { logins: manyLogins(10_000, ["work", "home"]), folders: standardLists }),
  });
  try {
    const quick = s.quick!;
    await quick.waitForFunction(() => document.querySelector(".quick li, .quick .problem") !== null, null, { timeout: 60_000 });
    // The first load sends all 10,000 rows through the harness's page-to-Node events; on a loaded
    // machine that can pass the 5 s wait. It is not what is measured: each keystroke loads again.
    const problem = await quick.locator(".problem").textContent({ timeout: 100 }).catch(() => null);
    if (problem) console.log(`quick: the first (empty) load said "${problem}"; measuring the keystrokes anyway`);
    const keystrokes: number[] = [];
    for (let n = 0; n < 10; n++) {
      const query = `account ${String(n * 997).padStart(5, "0")}`;
      const title = `Account ${String(n * 997).padStart(5, "0")}`;
      keystrokes.push(await timeInPage(quick, typeInto("input[type=search]", query), `return document.querySelector('.quick li strong')?.textContent === ${JSON.stringify(title)};`));
    }
    report("quick: keystroke to rows", keystrokes, 100);
  } finally {
    await s.close();
  }
});
