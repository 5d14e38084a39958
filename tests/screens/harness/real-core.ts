// The main page over the program's own core, against a fresh stand-in sync service on loopback: the
// flows that only mean something end to end (sign-in with its second step, unlock, PIN) run through
// the screens and the real core. The page's clock stays real, since the stand-in's codes and token
// lifetimes run on real time. What the core keeps on this computer is in `device`.
import type { BrowserContext, Page } from "playwright-core";
import { startStandIn, type StandIn } from "../../service/standin/index";
import { createTestFetch } from "../../service/node-fetch";
import { carryFetch } from "./carried-fetch";
import { deviceState, type DeviceState } from "./device-state";
import { FakeShell } from "./fake-shell";
import { savePicture, watchFailures } from "./page-output";

export interface RealCoreScreens {
  main: Page;
  shell: FakeShell;
  service: StandIn;
  device: DeviceState;
  context: BrowserContext;
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

export async function openRealCore(context: BrowserContext, origin: string): Promise<RealCoreScreens> {
  let service: StandIn;
  try {
    service = await startStandIn();
  } catch (error) {
    await context.close();
    throw error;
  }
  const shell = new FakeShell();
  const device = deviceState(shell);
  const main = await context.newPage();
  const failures = watchFailures([main]);
  const carry = carryFetch(createTestFetch());
  await main.exposeBinding("__carryFetch", (_source, url: string, request: Parameters<typeof carry>[1]) => carry(url, request));
  await shell.attach("main", main);
  await main.goto(`${origin}/real-core.html`);
  return {
    main,
    shell,
    service,
    device,
    context,
    screenshot: (name) => savePicture(main, name),
    async close() {
      try {
        await context.close();
      } finally {
        await service.close();
      }
      failures.check();
    },
  };
}
