// The Codes tab with 500 codes in headless Chromium (the screen harness). Not a timed test; run:
//   npx esbuild tests/bench/codes-tab-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --external:*/pages-build.mjs \
//     --outfile=tests/screens/harness/codes-tab-bench.mjs && node tests/screens/harness/codes-tab-bench.mjs
// (bundled next to the harness, which finds the pages from its own folder; delete it afterwards)
// Figures: a clock tick's render (target ≤ 16 ms) and the read at a period's end until the new
// codes show (target ≤ 100 ms). The page clock is the harness's fake one, so times are taken on
// this side: each figure is the median wall time of the step less the median of an empty
// round trip to the page; the reload also includes the stand-in core's answer over the binding.
import type { Page } from "playwright-core";
import type { AuthListAnswer } from "../../web/core";
import { startScreens } from "../screens/harness/screens";
import { unlockedStatus } from "../screens/harness/statuses";
import { codeFolder, codeList, codeRow } from "../screens/codes/code-fixtures";

const codes = 500;
const rounds = 25;

function list(remaining: number): AuthListAnswer {
  const folders = Array.from({ length: 10 }, (_, i) => codeFolder(`f${i}`, `Folder ${i}`));
  return codeList(
    Array.from({ length: codes }, (_, i) =>
      codeRow(`c${i}`, { name: `Account ${i}`, account: `me${i}@example.com`, folderId: `f${i % 10}`, code: String(100000 + i), remaining }),
    ),
    folders,
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function timed(step: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await step();
  return performance.now() - start;
}

async function firstLeft(page: Page): Promise<string | null> {
  return page.evaluate(() => document.querySelector(".auth-left")?.textContent ?? null);
}

async function openAll(remaining: number) {
  const s = await harness.open({ status: unlockedStatus(), script: (core) => core.answer("authList", () => list(remaining)) });
  await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Codes" }).click();
  await s.main.getByRole("button", { name: /^All/ }).click();
  await s.main.locator(".auth-card").nth(codes - 1).waitFor();
  return s;
}

const harness = await startScreens();
try {
  // Ticks: codes far from their end, so every tick only redraws the seconds.
  const long = await openAll(100_000);
  const empty: number[] = [];
  const ticks: number[] = [];
  for (let i = 0; i < rounds; i++) {
    empty.push(await timed(() => long.main.evaluate(() => 0)));
    ticks.push(await timed(() => long.context.clock.runFor(1000)));
  }
  const base = median(empty);
  await long.close();

  // Reloads: every answer has 2 seconds left, so every second tick reads the list again;
  // timed from the tick until the new answer's "2s" shows.
  const short = await openAll(2);
  const reloads: number[] = [];
  for (let i = 0; i < rounds; i++) {
    await short.context.clock.runFor(1000);
    while ((await firstLeft(short.main)) !== "1s") await new Promise((done) => setImmediate(done));
    reloads.push(
      await timed(async () => {
        await short.context.clock.runFor(1000);
        while ((await firstLeft(short.main)) !== "2s") await new Promise((done) => setImmediate(done));
      }),
    );
  }
  await short.close();
  console.log(`codes: ${codes}`);
  console.log(`empty round trip: median ${base.toFixed(1)} ms`);
  console.log(`clock tick render: median ${(median(ticks) - base).toFixed(1)} ms (raw ${median(ticks).toFixed(1)} ms)`);
  console.log(`reload at period end: median ${(median(reloads) - base).toFixed(1)} ms (raw ${median(reloads).toFixed(1)} ms)`);
} finally {
  await harness.close();
}
