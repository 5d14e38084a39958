// The Codes tab with 500 codes in headless Chromium (the screen harness). Not a timed test; run:
//   npx esbuild tests/bench/codes-tab-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --external:*/pages-build.mjs \
//     --outfile=tests/screens/harness/codes-tab-bench.mjs && node tests/screens/harness/codes-tab-bench.mjs
// (bundled next to the harness, which finds the pages from its own folder; delete it afterwards)
// Figures: a clock tick's render (target ≤ 16 ms) and the read at a period's end until the new
// codes show (target ≤ 100 ms). The page clock is the harness's fake one, so the page's own
// `performance.now` cannot time anything. Each figure is taken two ways, and each is a difference
// to the same step on a tab whose list is empty, measured in alternate rounds:
// - wall: the step's time on this side (it includes the fake clock's own stepping);
// - main thread: the page's main-thread task time over the step, from Chromium's own counters.
// The reload also includes the stand-in core's answer over the binding.
import type { CDPSession, Page } from "playwright-core";
import type { AuthListAnswer } from "../../web/core";
import { startScreens, type Screens } from "../screens/harness/screens";
import { unlockedStatus } from "../screens/harness/statuses";
import { codeFolder, codeList, codeRow } from "../screens/codes/code-fixtures";

const codes = 500;
const rounds = 25;

function list(count: number, remaining: number): AuthListAnswer {
  const folders = Array.from({ length: 10 }, (_, i) => codeFolder(`f${i}`, `Folder ${i}`));
  return codeList(
    Array.from({ length: count }, (_, i) =>
      codeRow(`c${i}`, { name: `Account ${i}`, account: `me${i}@example.com`, folderId: `f${i % 10}`, code: String(100000 + i), remaining }),
    ),
    folders,
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

interface Tab {
  s: Screens;
  cdp: CDPSession;
}

async function openAll(count: number, remaining: number): Promise<Tab> {
  const s = await harness.open({ status: unlockedStatus(), script: (core) => core.answer("authList", () => list(count, remaining)) });
  await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Codes" }).click();
  await s.main.getByRole("button", { name: /^All/ }).click();
  if (count > 0) await s.main.locator(".auth-card").nth(count - 1).waitFor();
  else await s.main.getByText("No codes yet.", { exact: false }).waitFor();
  const cdp = await s.context.newCDPSession(s.main);
  await cdp.send("Performance.enable");
  return { s, cdp };
}

/** Wall milliseconds and the page's main-thread task milliseconds over a step. */
async function measured(tab: Tab, step: () => Promise<unknown>): Promise<{ wall: number; task: number }> {
  const taskTime = async () =>
    (await tab.cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration")?.value ?? 0;
  const before = await taskTime();
  const start = performance.now();
  await step();
  const wall = performance.now() - start;
  return { wall, task: ((await taskTime()) - before) * 1000 };
}

async function firstLeft(page: Page): Promise<string | null> {
  return page.evaluate(() => document.querySelector(".auth-left")?.textContent ?? null);
}

/** Resolves once the first card's seconds read `shown`, watched in the page (no polling). */
function until(page: Page, shown: string): Promise<void> {
  return page.evaluate(
    (text) =>
      new Promise<void>((done) => {
        const left = () => document.querySelector(".auth-left")?.textContent;
        if (left() === text) return done();
        const watch = new MutationObserver(() => {
          if (left() !== text) return;
          watch.disconnect();
          done();
        });
        watch.observe(document.body, { subtree: true, childList: true, characterData: true });
      }),
    shown,
  );
}

interface Figures {
  wall: number[];
  task: number[];
}
const figures = (): Figures => ({ wall: [], task: [] });
const add = (to: Figures, m: { wall: number; task: number }) => (to.wall.push(m.wall), to.task.push(m.task));

function report(name: string, target: number, full: Figures, empty: Figures): void {
  const wall = median(full.wall) - median(empty.wall);
  const task = median(full.task) - median(empty.task);
  console.log(
    `${name}: wall median ${wall.toFixed(1)} ms (raw ${median(full.wall).toFixed(1)}, empty tab ${median(empty.wall).toFixed(1)}); ` +
      `main thread median ${task.toFixed(1)} ms (raw ${median(full.task).toFixed(1)}, empty tab ${median(empty.task).toFixed(1)}); target ${target} ms`,
  );
}

const harness = await startScreens();
try {
  // The empty tab: the same frame and clock, no codes (so never a read either).
  const none = await openAll(0, 30);

  // Ticks: codes far from their end, so every tick only moves the seconds.
  const long = await openAll(codes, 100_000);
  const ticks = figures();
  const emptyTicks = figures();
  for (let i = 0; i < rounds; i++) {
    add(ticks, await measured(long, () => long.s.context.clock.runFor(1000)));
    add(emptyTicks, await measured(none, () => none.s.context.clock.runFor(1000)));
  }
  await long.s.close();

  // Reloads: every answer has 2 seconds left, so every second tick reads the list again;
  // timed from the tick until the new answer's "2s" shows (against a tick and one look on the empty tab).
  const short = await openAll(codes, 2);
  const reloads = figures();
  const emptyReloads = figures();
  for (let i = 0; i < rounds; i++) {
    await short.s.context.clock.runFor(1000);
    await until(short.s.main, "1s");
    add(reloads, await measured(short, async () => {
      const shown = until(short.s.main, "2s");
      await short.s.context.clock.runFor(1000);
      await shown;
    }));
    add(emptyReloads, await measured(none, async () => {
      await none.s.context.clock.runFor(1000);
      await firstLeft(none.s.main);
    }));
  }
  await short.s.close();
  await none.s.close();

  console.log(`codes: ${codes}, rounds: ${rounds}`);
  report("clock tick render", 16, ticks, emptyTicks);
  report("reload at period end", 100, reloads, emptyReloads);
} finally {
  await harness.close();
}
