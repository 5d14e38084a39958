// The harness itself: what screen tests rely on beyond the frame (fixed language, zone and clock;
// the quick window's requests reaching the stand-in core through the main page and back).
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { startTime } from "./harness/screens";
import { unlockedStatus } from "./harness/statuses";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

/** Sends "quick-ask" from the quick page through its bridge and waits for the matching answer. */
function ask(quick: Page, id: number, msg: object | undefined): Promise<unknown> {
  return quick.evaluate(
    ({ id, msg }) =>
      new Promise((resolve) => {
        const bridge = (globalThis as unknown as {
          __corvanith: {
            call(m: object): Promise<unknown>;
            listen(e: string, h: (ev: { payload: { id: number } }) => void): () => void;
          };
        }).__corvanith;
        const stop = bridge.listen("quick-answer", (event) => {
          if (event.payload.id !== id) return;
          stop();
          resolve(event.payload);
        });
        void bridge.call({ op: "emit", event: "quick-ask", payload: JSON.stringify({ id, msg }), target: "main" });
      }),
    { id, msg },
  );
}

describe("the screen harness", () => {
  it("fixes the language, the time zone and the clock", async () => {
    const { main, context } = await harness.open();
    const first = await main.evaluate(() => ({
      language: navigator.language,
      zone: Intl.DateTimeFormat().resolvedOptions().timeZone,
      now: Date.now(),
    }));
    expect(first.language).toBe("en-GB");
    expect(first.zone).toBe("UTC");
    expect(first.now - startTime.getTime()).toBeGreaterThanOrEqual(0);
    expect(first.now - startTime.getTime()).toBeLessThan(60_000);

    await main.evaluate(() => {
      (globalThis as unknown as { fired: boolean }).fired = false;
      setTimeout(() => ((globalThis as unknown as { fired: boolean }).fired = true), 60_000);
    });
    expect(await main.evaluate(() => (globalThis as unknown as { fired: boolean }).fired)).toBe(false);
    await context.clock.fastForward(60_000);
    expect(await main.evaluate(() => (globalThis as unknown as { fired: boolean }).fired)).toBe(true);
  });

  it("carries the quick window's requests to the core and the answers back", async () => {
    const { quick, core } = await harness.open({ quick: true, status: unlockedStatus({ email: "bo@example.com" }) });
    core.answer("list", (args: Record<string, unknown>) => ({ matches: [], items: [{ id: "i1", title: `for ${String(args.query)}` }], online: true }));

    // Ids far above the quick page's own requests, which it numbers from 1.
    expect(await ask(quick!, 1001, { type: "status" })).toEqual({ id: 1001, r: { ok: true, value: core.status } });
    expect(await ask(quick!, 1002, { type: "list", query: "ba" })).toEqual({
      id: 1002,
      r: { ok: true, value: { matches: [], items: [{ id: "i1", title: "for ba" }], online: true } },
    });
    expect(core.callsOf("list").filter((call) => call.args.query === "ba")).toEqual([{ type: "list", args: { query: "ba" }, from: "quick" }]);
  });

  it("refuses what the quick window may not ask, without touching the account", async () => {
    const { quick, core } = await harness.open({ quick: true });
    expect(await ask(quick!, 7, { type: "signOut" })).toEqual({ id: 7, r: { ok: false, error: { status: 400, code: "bad_request" } } });
    expect(await ask(quick!, 8, undefined)).toEqual({ id: 8, r: { ok: false, error: { status: 400, code: "bad_request" } } });
    expect(core.status.state).toBe("unlocked");
  });
});
