// The background tick: closes idle units and locks when none is left open, then takes in what other
// devices sent. One tick at a time: a tick that finds one running waits for it and answers its result.
import type { CoreKernel } from "../kernel";
import { SESSION, isObject } from "../store-keys";
import { ensureOpen } from "./ensure-open";
import { lockApp, lockWithoutWaiting } from "./lock";
import { persistUnits } from "./persist-units";

export type TickAnswer = "locked" | "open";

export function tick(kernel: CoreKernel): Promise<TickAnswer> {
  if (kernel.ticking) return kernel.ticking;
  const run: Promise<TickAnswer> = tickOnce(kernel).finally(() => {
    if (kernel.ticking === run) kernel.ticking = null;
  });
  kernel.ticking = run;
  return run;
}

/**
 * The idle part of the tick, which makes no request: closes idle units and locks when none is left
 * open. `quickLock` locks without waiting for the phone-unlock flag (the extension's answer uses it).
 */
export async function closeIdleUnits(kernel: CoreKernel, { quickLock = false } = {}): Promise<TickAnswer> {
  const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
  if (!isObject(unlocked)) return "locked";
  let context;
  try {
    context = await ensureOpen(kernel);
  } catch {
    return "locked";
  }
  const ticked = await context.client.lockTick();
  if (ticked.closed.length > 0 && ticked.allClosed) {
    await (quickLock ? lockWithoutWaiting(kernel) : lockApp(kernel));
    return "locked";
  }
  await persistUnits(kernel);
  return "open";
}

async function tickOnce(kernel: CoreKernel): Promise<TickAnswer> {
  if ((await closeIdleUnits(kernel)) === "locked") return "locked";
  try {
    await kernel.receive?.();
  } catch {
    // Received clips are taken in again at the next tick.
  }
  return "open";
}
