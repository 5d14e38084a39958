// The real program with 10,000 logins in the stand-in, driven through WebKitWebDriver. Reported
// figures, not a timed test (run: see program-bench.config.ts):
// - unlock to list ready, the key derivation apart: the page's unlock form submitted until the
//   Passwords tab is drawn, and the core alone (`unlock` then `browse` answered), each less a key
//   derivation measured alone in the same way the page runs it (a fresh worker from the page's
//   script, the account's Argon2id parameters);
// - a quick-window query to rows shown: the query typed into the quick window's field until its
//   rows show the wanted login (the quick window asks the main window's core);
// - the whole program's memory: the proportional set size (PSS) of every process of the program
//   (the program and all it started), after unlock with both pages loaded and after 100 lock and
//   unlock cycles (it must not grow by more than 10 %).
import { randomUUID } from "node:crypto";
import { expect, it } from "vitest";
import { encryptJson } from "../../web/crypto";
import { useProgram, waitFor, type Program } from "../e2e/program";
import { pssBytes } from "../e2e/processes";
import { chooseTrayEntry } from "../e2e/tray";
import { clientOf } from "../service/signed-in";
import { addAccount, addDevice, type AccountFixture } from "../service/standin/index";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault } from "../service/vault-scenario";
import { benchLogin } from "./bench-logins";

const ITEMS = 10_000;
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const QUERIES = 15;
// BENCH_RUNS and BENCH_CYCLES shorten a trial run; the reported figures are over 7 and 100.
const CYCLES = Number(process.env.BENCH_CYCLES ?? 100);
const PASSWORD = "A bench master password of ordinary length";
// The default strength of new accounts.
const KDF = { opslimit: 3, memlimit: 67_108_864 };

const program = useProgram();

const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const runs = (values: number[]): string => values.map((v) => v.toFixed(0)).join(", ");
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (bytes: number): string => (bytes / 1048576).toFixed(1);


async function seed(): Promise<AccountFixture> {
  const account = await addAccount(program.service, { email: "bench@example.org", password: PASSWORD, ...KDF });
  const seeder = { account, http: clientOf(program.service, await addDevice(program.service, account)) };
  const folder = await createFolder(seeder, await createVault(seeder, "Passwords"), "Passwords");
  const data = vaultData(program.service.state);
  for (let i = 0; i < ITEMS; i++) {
    const id = randomUUID();
    data.putItem({ id, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, id, benchLogin(i)), keyVersion: 1 });
  }
  return account;
}

async function core<T>(type: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await program.callCore<T>(type, args);
  if (!answer.ok) throw new Error(`${type}: ${answer.status} ${answer.code}`);
  return answer.value;
}

/** Milliseconds, in the page, of one derivation in a worker started from the page's script: counted
 *  from the worker's start (cold), or once it had time to get libsodium ready (warm, as the unlock
 *  screen prepares it). */
function derivationMs(p: Program, warm: boolean): Promise<number> {
  return p.inWindow<number>(
    "main",
    `const [ops, mem, warm, done] = arguments;
     let start = performance.now();
     const worker = new Worker(document.querySelector('script[type="module"][src]').src, { type: "module" });
     worker.onerror = (event) => { event.preventDefault(); done(-1); };
     worker.onmessage = () => { worker.terminate(); done(performance.now() - start); };
     const derive = () => {
       start = warm ? performance.now() : start;
       worker.postMessage({ kind: "derive", task: { password: new TextEncoder().encode("a password"),
         salt: crypto.getRandomValues(new Uint8Array(16)), opslimit: ops, memlimit: mem, outputLength: 32 } });
     };
     if (warm) { worker.postMessage({ kind: "warm" }); setTimeout(derive, 2000); } else derive();`,
    KDF.opslimit,
    KDF.memlimit,
    warm,
  );
}

/** Milliseconds, in the page, from submitting the unlock form to the Passwords tab drawn. */
function unlockByFormMs(p: Program, password: string): Promise<number> {
  return p.inWindow<number>(
    "main",
    `const [password, done] = arguments;
     const form = document.querySelector('[role="form"][aria-label="Unlock"]');
     const field = form.querySelector('input[type="password"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, password);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     const start = performance.now();
     form.querySelector('button[type="submit"]').click();
     const look = () => document.querySelector('section[aria-label="Passwords"] input[type="search"]')
       ? done(performance.now() - start) : requestAnimationFrame(look);
     requestAnimationFrame(look);`,
    password,
  );
}

/** Milliseconds, in the quick window, from a query typed to a row holding `title` drawn. */
function quickQueryMs(p: Program, query: string, title: string): Promise<number> {
  return p.inWindow<number>(
    "quick",
    `const [query, title, done] = arguments;
     const field = document.querySelector('input[aria-label="Search Corvanith"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, query);
     const start = performance.now();
     field.dispatchEvent(new Event("input", { bubbles: true }));
     const look = () => [...document.querySelectorAll("ul.items li strong, ul.items li")].some((row) => row.textContent.includes(title))
       ? done(performance.now() - start) : requestAnimationFrame(look);
     requestAnimationFrame(look);`,
    query,
    title,
  );
}

function programPss(p: Program): { total: number; processes: number } {
  const pids = p.processes();
  return { total: pids.reduce((sum, pid) => sum + pssBytes(pid), 0), processes: pids.length };
}

it("measures the real program with 10,000 logins", async () => {
  const account = await seed();
  await core("signIn", { server: program.service.origin, email: account.email, password: PASSWORD });
  await core("signInCode", { code: account.code() });
  const rows = await core<{ items: unknown[] }>("browse");
  expect(rows.items).toHaveLength(ITEMS);

  // Unlock through the page's form, list drawn; then the core alone; each beside a derivation.
  const formTotal: number[] = [];
  const coreTotal: number[] = [];
  const coreUnlock: number[] = [];
  const warmDerivation: number[] = [];
  const coldDerivation: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await core("lock");
    await program.driver.switchTo(program.handles.main);
    await program.driver.execute("location.reload()");
    await waitFor("the unlock form", () => program.driver.find('[role="form"][aria-label="Unlock"] input[type="password"]'), 30_000);
    await pause(500);
    warmDerivation.push(await derivationMs(program, true));
    coldDerivation.push(await derivationMs(program, false));
    await pause(300);
    formTotal.push(await unlockByFormMs(program, PASSWORD));
    await pause(300);
    await core("lock");
    await pause(300);
    const start = performance.now();
    await core("unlock", { password: PASSWORD });
    coreUnlock.push(performance.now() - start);
    const listed = await core<{ items: unknown[] }>("browse");
    coreTotal.push(performance.now() - start);
    expect(listed.items).toHaveLength(ITEMS);
  }
  const warm = median(warmDerivation);
  const cold = median(coldDerivation);
  expect(Math.min(warm, cold)).toBeGreaterThan(0);
  console.log(`key derivation alone (Argon2id opslimit ${KDF.opslimit}, ${KDF.memlimit / 1048576} MiB) in a worker from the page's script: warm median ${warm.toFixed(0)} ms (runs: ${runs(warmDerivation)}), cold (worker start included) median ${cold.toFixed(0)} ms (runs: ${runs(coldDerivation)})`);
  console.log(`unlock form submitted to the Passwords tab drawn, ${ITEMS} logins (worker prepared by the unlock screen): median ${median(formTotal).toFixed(0)} ms (runs: ${runs(formTotal)}); less the warm derivation: ${(median(formTotal) - warm).toFixed(0)} ms`);
  console.log(`core unlock + browse answered, through the driver (cold worker): median ${median(coreTotal).toFixed(0)} ms (runs: ${runs(coreTotal)}); less the cold derivation: ${(median(coreTotal) - cold).toFixed(0)} ms; of which \`unlock\` answered: median ${median(coreUnlock).toFixed(0)} ms (runs: ${runs(coreUnlock)})`);

  // Quick-window queries, the main window hidden as when the shortcut is used elsewhere; the quick
  // window shown (a hidden one draws nothing).
  await program.inWindow("main", "globalThis.__corvanith.call({ op: 'window', action: 'hide' }).then(() => arguments[0](null))");
  await chooseTrayEntry(program.pid, "Quick search");
  await waitFor("the quick window", async () => ((await program.inWindow<string>("quick", "arguments[0](document.visibilityState)")) === "visible" ? true : undefined), 10_000);
  const quick: number[] = [];
  for (let q = 0; q < QUERIES; q++) {
    const n = 1000 + q * 577;
    quick.push(await quickQueryMs(program, `Account number ${n}`, `Account number ${n}`));
    await pause(200);
  }

  console.log(`quick-window query to rows shown: median ${median(quick).toFixed(1)} ms, slowest ${Math.max(...quick).toFixed(1)} ms (runs: ${runs(quick)})`);

  // Memory: after unlock with both pages loaded and 30 s without work, then after the cycles.
  await pause(30_000);
  const before = programPss(program);
  console.log(`whole program PSS after unlock: ${mib(before.total)} MiB over ${before.processes} processes`);
  for (let cycle = 1; cycle <= CYCLES; cycle++) {
    await core("lock");
    await core("unlock", { password: PASSWORD });
    await core("browse");
    if (cycle % 10 === 0) {
      const now = programPss(program);
      console.log(`  after ${cycle} cycles: ${mib(now.total)} MiB over ${now.processes} processes`);
    }
  }
  await pause(3000);
  const after = programPss(program);
  const growth = (after.total / before.total - 1) * 100;
  console.log(`whole program PSS after unlock: ${mib(before.total)} MiB over ${before.processes} processes; after ${CYCLES} lock/unlock cycles: ${mib(after.total)} MiB over ${after.processes} processes (${growth >= 0 ? "+" : ""}${growth.toFixed(1)} %, limit +10 %)`);
  // Ended workers' WebAssembly memory and dropped sessions go back only when the engine collects
  // them, which an idle page does after a while: read again after 30 s and 60 s without work.
  for (const idle of [30, 60]) {
    await pause(idle === 30 ? 27_000 : 30_000);
    const rested = programPss(program);
    const change = (rested.total / before.total - 1) * 100;
    console.log(`  then ${idle} s idle: ${mib(rested.total)} MiB (${change >= 0 ? "+" : ""}${change.toFixed(1)} % against after unlock)`);
  }
});
