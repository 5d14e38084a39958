// The real program under WebKitWebDriver, against the stand-in on loopback: one run per test file.
// The runner is inside the desktop test session (tests/e2e/run.sh), so the program gets its display,
// session bus and keyring.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:net";
import { afterAll, beforeAll, expect } from "vitest";
import { startStandIn, type StandIn, type StandInOptions } from "../service/standin/index";
import { PROGRAM } from "./paths";
import { alive, processTree } from "./processes";
import { WebDriverSession } from "./webdriver";

export { PROGRAM, ROOT } from "./paths";

export interface Program {
  service: StandIn;
  driver: WebDriverSession;
  handles: { main: string; quick: string };
  /** Switches to a window and runs an async script there (the last argument settles it). */
  inWindow<T>(window: "main" | "quick", script: string, ...args: unknown[]): Promise<T>;
  /** Calls the main window's core through `callCore`; answers {ok, value} or {ok: false, status, code}. */
  callCore<T = unknown>(type: string, args?: Record<string, unknown>): Promise<CoreCall<T>>;
  /** A PNG of one window's page (the window must be shown: a hidden one never paints). */
  screenshot(window: "main" | "quick"): Promise<Buffer>;
  /** The environment the program runs in: its own home and XDG folders for this test file. Start
   *  anything that must meet the program (the relay) with it. */
  env: NodeJS.ProcessEnv;
  /**
   * After a lock that replaced the web process (replaceWebProcessAtLock), waits for the driver's
   * session to end with the old process and starts a new one on the program's new pages.
   */
  reconnect(): Promise<void>;
  /** The program's own process id. */
  pid: number;
  /** The program's process and every process it started (web, network, sandbox helpers). */
  processes(): number[];
}

export type CoreCall<T> = { ok: true; value: T } | { ok: false; status: number; code: string };

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const port = (server.address() as { port: number }).port;
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** SIGTERM, then SIGKILL if it is still there after 5 s. */
async function endProcess(pid: number): Promise<void> {
  for (const [signal, wait] of [["SIGTERM", 5_000], ["SIGKILL", 2_000]] as const) {
    if (!alive(pid)) return;
    process.kill(pid, signal);
    for (let waited = 0; waited < wait && alive(pid); waited += 100) await sleep(100);
  }
}

/** Polls `probe` every 200 ms until it gives something other than undefined; a throw counts as not yet. */
export async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, ms = 30_000): Promise<T> {
  const until = Date.now() + ms;
  let last: unknown;
  while (Date.now() < until) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ""}`);
}

/** Starts the stand-in (with `service` options), the driver and the program once for the test file
 *  that calls it, and ends them after its last test. */
export interface ProgramOptions {
  service?: StandInOptions;
  /**
   * Lets the program replace its web process at lock, as a release build always does. A test build
   * under the driver keeps it otherwise: the driver's session ends with the process it drives, so
   * with this on a driver step after a lock needs `reconnect` first (see web-process.ts).
   */
  replaceWebProcessAtLock?: boolean;
}

export function useProgram(options: ProgramOptions = {}): Program {
  let driverProcess: ChildProcess | undefined;
  let home: string | undefined;
  const program = {} as Program;

  beforeAll(async () => {
    program.service = await startStandIn(options.service ?? {});
    // Each test file starts from an empty profile: nothing signed in, no stored settings.
    home = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "e2e-"));
    const folders = { HOME: "home", XDG_CONFIG_HOME: "config", XDG_DATA_HOME: "data", XDG_CACHE_HOME: "cache" };
    program.env = { ...process.env };
    for (const [name, folder] of Object.entries(folders)) {
      mkdirSync(join(home, folder), { mode: 0o700 });
      program.env[name] = join(home, folder);
    }
    if (options.replaceWebProcessAtLock) program.env.CORVANITH_REPLACE_WEB_PROCESS = "1";
    else delete program.env.CORVANITH_REPLACE_WEB_PROCESS;
    // The program listens for the driver on its own port and the driver attaches to it (rather than
    // starting it): a session ends with the web process it drives, and attaching again is how a test
    // follows the program past a lock that replaces that process (see reconnect).
    const inspectorPort = await freePort();
    const programProcess = spawn(PROGRAM, ["--automation"], {
      stdio: ["ignore", "ignore", "inherit"],
      env: { ...program.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
    });
    program.pid = programProcess.pid!;
    const port = await freePort();
    driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, `--target=127.0.0.1:${inspectorPort}`], {
      stdio: ["ignore", "ignore", "inherit"],
      env: program.env,
    });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("the driver", async () => ((await fetch(`${base}/status`)).ok ? true : undefined));
    const attach = async () => {
      // Until the program listens (at start) or has its new process (after a lock), no session starts.
      program.driver = await waitFor("a driver session", () => WebDriverSession.start(base, {}), 60_000);
      await program.driver.setScriptTimeout(30_000);
      program.handles = await waitFor("both windows", async () => {
        const found: Partial<Program["handles"]> = {};
        for (const handle of await program.driver.windowHandles()) {
          await program.driver.switchTo(handle);
          const url = await program.driver.url();
          if (url.endsWith("/quick.html")) found.quick = handle;
          else if (url.includes("corvanith://app/")) found.main = handle;
        }
        return found.main && found.quick ? (found as Program["handles"]) : undefined;
      });
      await waitFor("the core in the main window", async () =>
        (await program.inWindow<boolean>("main", "arguments[0](typeof globalThis.__corvanithCallCore === 'function')")) || undefined,
      );
    };
    program.inWindow = async <T>(window: "main" | "quick", script: string, ...args: unknown[]) => {
      await program.driver.switchTo(program.handles[window]);
      return program.driver.executeAsync<T>(script as never, ...args) as Promise<T>;
    };
    program.reconnect = async () => {
      // The old session must be gone first: the driver holds one session at a time.
      await waitFor("the end of the driver session", async () => ((await program.driver.alive()) ? undefined : true), 60_000);
      await program.driver.end();
      await attach();
    };
    await attach();
    program.processes = () => processTree(program.pid);
    program.screenshot = async (window) => {
      // A hidden window never paints, and the driver would wait for it for ever.
      const state = await program.inWindow<string>(window, "arguments[0](document.visibilityState)");
      if (state !== "visible") throw new Error(`the ${window} window is ${state}: show it before taking its picture`);
      return program.driver.screenshot();
    };
    program.callCore = <T>(type: string, args: Record<string, unknown> = {}) =>
      program.inWindow<CoreCall<T>>(
        "main",
        `const [type, args, done] = arguments;
         globalThis.__corvanithCallCore(type, args).then(
           (value) => done({ ok: true, value: value === undefined ? null : value }),
           (error) => done({ ok: false, status: error.status, code: error.code }));`,
        type,
        args,
      );
  }, 120_000);

  afterAll(async () => {
    // The program is one instance per session bus: it must be gone before the next file starts one,
    // even when a step hung the driver.
    if (program.driver) await Promise.race([program.driver.end(), sleep(10_000)]);
    if (program.pid) await endProcess(program.pid);
    driverProcess?.kill("SIGTERM");
    if (home) rmSync(home, { recursive: true, force: true });
    if (program.service) {
      expect(program.service.internalErrors().map((e) => e.error)).toEqual([]);
      expect(program.service.scanCanaries()).toEqual([]);
      await program.service.close();
    }
  }, 60_000);

  return program;
}
