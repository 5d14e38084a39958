// Memory soak of the real program with 10,000 logins (not part of ./test). Run:
//   CORVANITH_SOAK_MINUTES=30 tests/desktop-session.sh --wm npx vitest run --config tests/bench/memory-soak.config.ts
// Through the screens: lock by the header's Lock button and unlock by the page's form, the given
// number of times (CORVANITH_SOAK_CYCLES, 100 by default); then, for CORVANITH_SOAK_MINUTES (30 by
// default), quick-window queries and switching between the Passwords, Codes and Settings views with a
// search in the Passwords tab (CORVANITH_SOAK_USE picks one of them). The whole program's proportional set size (every process it started)
// is taken after the first cycle and at the end; the end may be at most 10 % above the first. The
// pages only the program uses (private memory) are printed beside it: unlike the proportional size they
// do not move when other programs on the machine load or drop the same libraries.
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { expect, it } from "vitest";
import { useProgram, type Program } from "../e2e/program";
import { privateBytes, pssBytes, pssSplitBytes } from "../e2e/processes";
import { accountWithLogins, loginTitle } from "../e2e/seed-logins";
import { chooseTrayEntry } from "../e2e/tray";

const ITEMS = Number(process.env.CORVANITH_SOAK_ITEMS ?? 10_000);
const CYCLES = Number(process.env.CORVANITH_SOAK_CYCLES ?? 100);
const MINUTES = Number(process.env.CORVANITH_SOAK_MINUTES ?? 30);
// Which use fills the minutes, to tell apart where memory goes: "quick", "search" (the Passwords tab's
// search alone), "tabs" (Codes and Settings alone), "views" (search and tabs); all by default.
const USE = process.env.CORVANITH_SOAK_USE ?? "quick,views";
const PASSWORD = "A soak master password of ordinary length";
// The weakest strength the client accepts: the soak is about memory, not derivations.
const KDF = { opslimit: 2, memlimit: 19_922_944 };
// Idle time before each of the three readings: right after heavy use the engine still holds garbage
// it has not collected yet, and frees it over a minute or more; a user's program that sits idle gets
// the chance to. Each reading waits at least SETTLE_SECONDS, then until the memory has stopped falling
// for that long (under 1 MiB lower), and at most SETTLE_MAX_SECONDS.
const SETTLE_MS = Number(process.env.CORVANITH_SOAK_SETTLE_SECONDS ?? 30) * 1000;
const SETTLE_MAX_MS = Number(process.env.CORVANITH_SOAK_SETTLE_MAX_SECONDS ?? 240) * 1000;
// Rounds of use made in one driver call.
const ROUNDS_PER_CALL = Number(process.env.CORVANITH_SOAK_ROUNDS_PER_CALL ?? 20);

// The program as shipped: each lock replaces the web process, which gives back all of its memory.
const program = useProgram({ replaceWebProcessAtLock: true });
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (bytes: number): string => (bytes / 1048576).toFixed(1);
// The machine's load (1-minute average), printed with the figures: they depend on it.
const load = (): string => `load ${(loadavg()[0] ?? 0).toFixed(1)}`;

// Shared by the page scripts: polls until `probe` gives something, or fails after `ms`.
const UNTIL = `const until = (what, probe, ms) => new Promise((resolve, reject) => {
  const started = performance.now();
  const look = () => { const v = probe(); if (v) resolve(v);
    else if (performance.now() - started > ms) reject(new Error("timed out waiting for " + what + "; the page shows: " + document.body.innerText.slice(0, 400)));
    else setTimeout(look, 25); };
  look(); });
const setValue = (field, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
};
const button = (scope, text) => [...document.querySelectorAll(scope + " button")].find((b) => b.textContent.trim() === text && !b.disabled);`;

async function page(window: "main" | "quick", body: string, ...args: unknown[]): Promise<void> {
  const failed = await program.inWindow<string | null>(
    window,
    `const done = arguments[arguments.length - 1]; const args = [...arguments].slice(0, -1);
     ${UNTIL}
     (async () => { ${body} })().then(() => done(null), (e) => done(String(e)));`,
    ...args,
  );
  if (failed) throw new Error(failed);
}

/** Unlocks through the page's form and waits for the section tabs. */
const unlockByForm = () =>
  page(
    "main",
    `const form = await until("the unlock form", () => document.querySelector('[role="form"][aria-label="Unlock"]'), 30000);
     setValue(form.querySelector('input[type="password"]'), args[0]);
     // The form keeps the password in its state, which is drawn after this task.
     await new Promise((resolve) => setTimeout(resolve, 50));
     form.querySelector('button[type="submit"]').click();
     await until("the section tabs", () => document.querySelector("nav.tabs"), 240000);`,
    PASSWORD,
  );

/**
 * Locks by the header's Lock button, as a user does. The program then replaces its web process (as it
 * does at every lock), which ends the driver's session: the click comes after the script's answer,
 * and the test attaches again to the new pages.
 */
async function lockByButton(): Promise<void> {
  await page(
    "main",
    `const lock = await until("the Lock button", () => button("header", "Lock"), 30000);
     setTimeout(() => lock.click(), 0);`,
  );
  await program.reconnect();
}

// Each step below runs a batch of rounds in one driver call: every call of the driver's own costs the
// web process memory (about 6 KB a call with nothing done in the page, measured over 5,000 calls), which
// would be counted against the program.
const SEARCH = `(await until("the Passwords tab", () => button("nav.tabs", "Passwords"), 10000)).click();
     const field = () => document.querySelector('section[aria-label="Passwords"] input[type="search"]');
     const row = () => [...document.querySelectorAll('section[aria-label="Passwords"] li')].some((li) => li.textContent.includes(title));
     setValue(await until("the search field", field, 10000), title);
     // A field drawn anew loses what was typed (seen once in 30 minutes): type again, and count it.
     const shown = await until("the row", row, 10000).catch(() => false);
     if (!shown) {
       globalThis.__soakRetypes = (globalThis.__soakRetypes ?? 0) + 1;
       setValue(await until("the search field", field, 10000), title);
       await until("the row", row, 20000);
     }`;
const CODES_AND_SETTINGS = `(await until("the Codes tab", () => button("nav.tabs", "Codes"), 10000)).click();
     await until("the Codes view", () => document.getElementById("codes-heading"), 10000);
     (await until("the Settings button", () => document.querySelector('header button[aria-label="Settings"]'), 10000)).click();
     await until("the Settings view", () => document.querySelector('section[aria-label="Settings"]'), 10000);`;
const QUICK = `const field = await until("the quick field", () => document.querySelector('input[aria-label="Search Corvanith"]'), 10000);
     setValue(field, title);
     await until("the quick row", () => [...document.querySelectorAll("ul.items li")].some((li) => li.textContent.includes(title)), 20000);`;

/** For each title: the Passwords tab with a search for it (when `search`), then Codes and Settings (when `tabs`). */
const switchViews = (titles: string[], steps: { search: boolean; tabs: boolean } = { search: true, tabs: true }) =>
  page(
    "main",
    `const [titles, steps] = args;
     for (const title of titles) {
       if (steps.search) { ${SEARCH} }
       if (steps.tabs) { ${CODES_AND_SETTINGS} }
     }`,
    titles,
    steps,
  );

/** Each title typed into the quick window's field, waiting for its row. */
const quickQueries = (titles: string[]) =>
  page(
    "quick",
    `const [titles] = args;
     for (const title of titles) { ${QUICK} }`,
    titles,
  );

interface Reading {
  total: number;
  /** The pages no other process uses: steady whatever else runs on the machine. */
  own: number;
  processes: number;
  /** Of `total`, anonymous memory and file-backed pages (see pssSplitBytes). */
  anon: number;
  file: number;
  /** The processes above 1 MiB, by command name: where the memory is. */
  parts: string;
}

function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return String(pid);
  }
}

function programPss(p: Program): Reading {
  const each = p.processes().map((pid) => ({
    name: commandName(pid),
    bytes: pssBytes(pid),
    own: privateBytes(pid),
    ...pssSplitBytes(pid),
  }));
  const parts = each
    .filter((e) => e.bytes > 1048576)
    .map((e) => `${e.name} ${mib(e.bytes)}`)
    .join(", ");
  return {
    total: each.reduce((sum, e) => sum + e.bytes, 0),
    own: each.reduce((sum, e) => sum + e.own, 0),
    anon: each.reduce((sum, e) => sum + e.anon, 0),
    file: each.reduce((sum, e) => sum + e.file, 0),
    processes: each.length,
    parts,
  };
}

/**
 * The reading right after use, then readings every 2 s over the idle pause; answers the lowest of
 * those. The program's own timers (the sync pass, the code clock, the lock check) keep allocating
 * while it idles, and the engine collects when it chooses, so one reading lands anywhere on that
 * saw-tooth (100 MiB apart on the same program); the low of the pause is the memory actually kept.
 * The same rule makes every reading, so they compare.
 */
async function settledPss(p: Program, when: string): Promise<Reading> {
  const busy = programPss(p);
  let lowest = busy;
  let lowestAt = 0;
  let waited = 0;
  while (waited < SETTLE_MAX_MS && (waited < SETTLE_MS || waited - lowestAt < SETTLE_MS)) {
    await pause(2000);
    waited += 2000;
    const now = programPss(p);
    if (now.total < lowest.total - 1048576) lowestAt = waited;
    if (now.total < lowest.total) lowest = now;
  }
  console.log(
    `${when}: ${mib(busy.total)} MiB right after, lowest while idle ${mib(lowest.total)} MiB (${lowest.parts}; private ${mib(lowest.own)} MiB; anonymous ${mib(lowest.anon)}, files ${mib(lowest.file)} MiB), ` +
      `stopped falling after ${lowestAt / 1000} s of ${waited / 1000} s idle, ${load()}`,
  );
  return lowest;
}

it(`keeps the program's memory flat over ${CYCLES} lock cycles and ${MINUTES} minutes of use with ${ITEMS} logins`, async () => {
  await program.driver.setScriptTimeout(300_000);
  const account = await accountWithLogins(program.service, { email: "soak@example.org", password: PASSWORD, ...KDF }, ITEMS);
  expect((await program.callCore("signIn", { server: program.service.origin, email: account.email, password: PASSWORD })).ok).toBe(true);
  expect(await program.callCore("signInCode", { code: account.code() })).toMatchObject({ ok: true, value: { state: "unlocked" } });
  // The longest lock time: a vault used only by listing it (the Codes tab) counts as idle and closes
  // after its lock time, which draws the window afresh; the soak is about memory, not lock times.
  expect(await program.callCore("setLockMinutes", { minutes: 480 })).toMatchObject({ ok: true, value: { lockMinutes: 480 } });
  // The page learns of the session on a lock change: lock from the tray, unlock by the form.
  await chooseTrayEntry(program.pid, "Lock");
  await program.reconnect();
  const firstUnlock = Date.now();
  await unlockByForm();
  console.log(`first unlock by the form: ${Date.now() - firstUnlock} ms`);
  await switchViews([loginTitle(1)]);
  await chooseTrayEntry(program.pid, "Quick search");
  await quickQueries([loginTitle(2)]);
  const first = await settledPss(program, "after the first cycle");

  const cycleStart = Date.now();
  for (let cycle = 1; cycle < CYCLES; cycle++) {
    await lockByButton();
    await unlockByForm();
    if ((cycle + 1) % 10 === 0) console.log(`after ${cycle + 1} cycles (${((Date.now() - cycleStart) / 1000).toFixed(0)} s): ${mib(programPss(program).total)} MiB, ${load()}`);
  }
  const cyclesMs = Date.now() - cycleStart;
  const afterCycles = await settledPss(program, `after ${CYCLES} cycles`);

  const useStart = Date.now();
  let rounds = 0;
  const steps = { search: USE.includes("views") || USE.includes("search"), tabs: USE.includes("views") || USE.includes("tabs") };
  while (Date.now() - useStart < MINUTES * 60_000) {
    const batch = Array.from({ length: ROUNDS_PER_CALL }, (_, i) => ((rounds + i) * 577) % ITEMS);
    if (USE.includes("quick")) await quickQueries(batch.map((n) => loginTitle(n)));
    if (steps.search || steps.tabs) await switchViews(batch.map((n) => loginTitle(ITEMS - 1 - n)), steps);
    rounds += ROUNDS_PER_CALL;
    console.log(`use: ${rounds} rounds, ${((Date.now() - useStart) / 60_000).toFixed(1)} min: ${mib(programPss(program).total)} MiB, ${load()}`);
  }
  const usedMinutes = (Date.now() - useStart) / 60_000;
  const retypes = await program.inWindow<number>("main", "arguments[0](globalThis.__soakRetypes ?? 0)");
  console.log(`searches typed again after the field lost the query: ${retypes}`);
  const last = await settledPss(program, "at the end");
  const growth = (last.total / first.total - 1) * 100;

  const ownGrowth = (last.own / first.own - 1) * 100;
  console.log(`whole program PSS after the first unlock cycle: ${mib(first.total)} MiB over ${first.processes} processes`);
  console.log(`after ${CYCLES} lock/unlock cycles through the screens (${(cyclesMs / 1000).toFixed(0)} s): ${mib(afterCycles.total)} MiB over ${afterCycles.processes} processes`);
  console.log(`after ${usedMinutes.toFixed(1)} minutes of quick-window queries and view switching (${rounds} rounds): ${mib(last.total)} MiB over ${last.processes} processes (${growth >= 0 ? "+" : ""}${growth.toFixed(1)} % against the first cycle, limit +10 %); private memory ${mib(first.own)} → ${mib(last.own)} MiB (${ownGrowth >= 0 ? "+" : ""}${ownGrowth.toFixed(1)} %)`);
  console.log(`of which anonymous memory ${mib(first.anon)} → ${mib(last.anon)} MiB, file-backed pages ${mib(first.file)} → ${mib(last.file)} MiB`);
  expect(growth).toBeLessThanOrEqual(10);
});
