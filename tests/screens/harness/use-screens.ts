// The harness for one test file (or one describe block): Chromium and the built pages start once
// before its tests; what a test opens is closed after it (and a page error fails that test).
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import type { RealCoreScreens } from "./real-core";
import { type FixturePage, type OpenOptions, type Screens, type ScreensHarness, type StartOptions, startScreens } from "./screens";

export interface ScreensForTests {
  /** Opens the main page (and the quick page with `quick: true`); one at a time per test. */
  open(options?: OpenOptions): Promise<Screens>;
  /** Opens the main page over the program's own core and a fresh stand-in sync service. */
  openRealCore(options?: Pick<OpenOptions, "theme" | "viewport">): Promise<RealCoreScreens>;
  /** Opens a page of single widgets (tests/screens/pages/<name>.tsx). */
  fixture(name: string, options?: Pick<OpenOptions, "theme" | "viewport">): Promise<Page>;
}

export function useScreens(start: StartOptions = {}): ScreensForTests {
  let harness: ScreensHarness | undefined;
  let screens: Screens | RealCoreScreens | null = null;
  let fixture: FixturePage | null = null;

  async function closeOpen(): Promise<void> {
    const [s, f] = [screens, fixture];
    screens = null;
    fixture = null;
    await s?.close();
    await f?.close();
  }

  beforeAll(async () => {
    harness = await startScreens(start);
  }, 90_000);
  afterAll(async () => harness?.close());
  afterEach(closeOpen);

  return {
    async open(options) {
      await closeOpen();
      screens = await harness!.open(options);
      return screens;
    },
    async openRealCore(options) {
      await closeOpen();
      const opened = await harness!.openRealCore(options);
      screens = opened;
      return opened;
    },
    async fixture(name, options) {
      await closeOpen();
      fixture = await harness!.fixture(name, options);
      return fixture.page;
    },
  };
}
