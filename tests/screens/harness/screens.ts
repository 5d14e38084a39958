// The screen test harness: headless Chromium (Debian's /usr/bin/chromium through playwright-core)
// over the built pages, with a fixed language, time zone and clock, the stand-in core at the
// `callCore` seam and the fake shell between the two windows.
//
//   const harness = await startScreens();             // once per file (beforeAll)
//   const s = await harness.open({ status: unlockedStatus() });
//   s.core.fail("lock", 500, "error");                // script the core
//   await s.main.getByRole("button", { name: "Lock" }).click();
//   await s.screenshot("frame-unlocked");             // tests/artifacts/screens/…
//   await s.close(); await harness.close();
//
// `openRealCore()` opens the main page over the program's own core instead, against the stand-in
// sync service on loopback (real-core.ts).
import { mkdirSync } from "node:fs";
import { type Browser, type BrowserContext, type Page, chromium } from "playwright-core";
import type { ExtensionKeyQuestion } from "../../../web/core";
import { FakeShell } from "./fake-shell";
import { artifacts, savePicture, watchFailures } from "./page-output";
import { openRealCore, type RealCoreScreens } from "./real-core";
import { servePages, type ServedPages } from "./served-pages";
import { type Caller, StandInCore } from "./standin-core";
import type { CoreStatus } from "./statuses";

export const CHROMIUM = "/usr/bin/chromium";
export { artifacts };
/** Every page's clock starts here (a Thursday morning, UTC). */
export const startTime = new Date("2026-03-05T09:30:00Z");

export const wideWindow = { width: 1180, height: 760 } as const;
export const narrowWindow = { width: 860, height: 700 } as const;

export interface OpenOptions {
  status?: CoreStatus;
  theme?: "light" | "dark";
  viewport?: { width: number; height: number };
  /** Also open the quick page as the window "quick". */
  quick?: boolean;
  /** Leaves the page's clock real (benchmarks measure with it). */
  realClock?: boolean;
  /** Scripts the core before the pages load. */
  script?: (core: StandInCore, shell: FakeShell) => void;
}

export interface Screens {
  main: Page;
  quick: Page | null;
  core: StandInCore;
  shell: FakeShell;
  context: BrowserContext;
  /** Calls the main page's lock-change listeners, as the lock watcher does. */
  lockChanged(): Promise<void>;
  /** Puts a browser-extension key question to the main page's asker, as the core does; settles with
   *  the answer the core would receive. */
  askExtension(question: ExtensionKeyQuestion): Promise<boolean>;
  /** Saves a picture of a page under tests/artifacts/screens/<name>.png. */
  screenshot(name: string, page?: Page): Promise<string>;
  close(): Promise<void>;
}

export interface FixturePage {
  page: Page;
  close(): Promise<void>;
}

export interface ScreensHarness {
  open(options?: OpenOptions): Promise<Screens>;
  /** Opens the main page over the program's own core and a fresh stand-in sync service. */
  openRealCore(options?: Pick<OpenOptions, "theme" | "viewport">): Promise<RealCoreScreens>;
  /** Opens a page of single widgets (tests/screens/pages/<name>.tsx) with the pages' style sheets. */
  fixture(name: string, options?: Pick<OpenOptions, "theme" | "viewport">): Promise<FixturePage>;
  close(): Promise<void>;
}

export interface StartOptions {
  /** More command-line flags for this file's Chromium (e.g. a fake camera). */
  chromiumArgs?: readonly string[];
}

export async function startScreens(options: StartOptions = {}): Promise<ScreensHarness> {
  const pages: ServedPages = await servePages();
  let browser: Browser;
  try {
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ["--no-sandbox", "--font-render-hinting=none", ...(options.chromiumArgs ?? [])],
    });
  } catch (error) {
    await pages.close();
    throw error;
  }
  mkdirSync(artifacts, { recursive: true });

  function newContext(options: Pick<OpenOptions, "theme" | "viewport">): Promise<BrowserContext> {
    return browser.newContext({
      locale: "en-GB",
      timezoneId: "UTC",
      colorScheme: options.theme ?? "light",
      viewport: options.viewport ?? wideWindow,
      deviceScaleFactor: 1,
      reducedMotion: "reduce",
    });
  }

  async function open(options: OpenOptions = {}): Promise<Screens> {
    const context = await newContext(options);
    if (!options.realClock) await context.clock.install({ time: startTime });
    const core = new StandInCore(options.status);
    const shell = new FakeShell();
    options.script?.(core, shell);

    const main = await context.newPage();
    await main.exposeBinding("__standInCore", (_source, from: Caller, type: string, args: Record<string, unknown>) =>
      core.handle(type, args, from),
    );
    await shell.attach("main", main);
    let quick: Page | null = null;
    if (options.quick) {
      quick = await context.newPage();
      await shell.attach("quick", quick);
    }
    const failures = watchFailures([main, quick]);

    await main.goto(`${pages.origin}/index.html`);
    if (quick) await quick.goto(`${pages.origin}/quick.html`);

    return {
      main,
      quick,
      core,
      shell,
      context,
      lockChanged: () => main.evaluate(() => (globalThis as unknown as { __harnessLockChanged(): void }).__harnessLockChanged()),
      askExtension: (question) =>
        main.evaluate(
          (q) => (globalThis as unknown as { __harnessAskExtension(q: ExtensionKeyQuestion): Promise<boolean> }).__harnessAskExtension(q),
          question,
        ),
      screenshot: (name, page = main) => savePicture(page, name),
      async close() {
        await context.close();
        failures.check();
      },
    };
  }

  async function fixture(name: string, options: Pick<OpenOptions, "theme" | "viewport"> = {}): Promise<FixturePage> {
    const context = await newContext(options);
    await context.clock.install({ time: startTime });
    const page = await context.newPage();
    const failures = watchFailures([page]);
    await page.goto(`${pages.origin}/${name}.html`);
    return {
      page,
      async close() {
        await context.close();
        failures.check();
      },
    };
  }

  return {
    open,
    openRealCore: async (options = {}) => openRealCore(await newContext(options), pages.origin),
    fixture,
    async close() {
      await browser.close();
      await pages.close();
    },
  };
}
