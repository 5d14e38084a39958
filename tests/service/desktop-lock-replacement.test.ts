// The main page's replacement of its web process after a lock or a sign-out, with the desktop adapter
// built as the page builds it against the stand-in: every way of locking leads to one request to the shell, made
// only once the keys are gone and nothing is under way; a save held by the service finishes first;
// the copies opened for editing are handed to the next page.
import { describe, expect, it } from "vitest";
import { startDesktopApp, type DesktopApp } from "../../web/core";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { coreAccount, memoryStore } from "./core-harness";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";

const scenario = useStandIn();
const MINUTE = 60_000;

interface Asked {
  /** The core's state when the shell was asked. */
  state: string;
  /** Item writes the service had answered by then. */
  savedItems: number;
  /** What the page handed to the next one. */
  handover: unknown;
}

async function unlockedDesktop(handedOver: unknown = null) {
  const { service } = scenario;
  const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
  const local = memoryStore();
  const clock = { now: Date.now() };
  const handlers = new Map<string, (event: { payload: unknown }) => void>();
  const asked: Asked[] = [];
  const discarded: unknown[] = [];
  let app: DesktopApp | undefined;
  app = startDesktopApp({
    invoke: async (command, args) => {
      const a = args as Record<string, unknown>;
      if (command === "store_get") return local.get(a.keys as string[]);
      if (command === "store_set") return local.set(a.items as Record<string, unknown>).then(() => null);
      if (command === "store_remove") return local.remove(a.keys as string[]).then(() => null);
      if (command === "take_handover") return handedOver;
      if (command === "discard_document") {
        discarded.push(a.path);
        return null;
      }
      if (command === "replace_web_process") {
        const status = await app!.coreInstance.handle({ type: "status" });
        asked.push({
          state: status.ok ? String((status.value as { state: string }).state) : "failed",
          savedItems: service.log.byRoute("PUT /api/items/:id").filter((e) => e.status === 200).length,
          handover: a.handover,
        });
        return true;
      }
      return null;
    },
    fetch: createTestFetch(),
    cacheStore: createMemoryRecordStore(),
    now: () => clock.now,
    events: {
      listen: (event, handler) => {
        handlers.set(event, handler);
        return () => undefined;
      },
      emitTo: async () => undefined,
    },
    window: { showWindow: async () => undefined, focusWindow: async () => undefined },
    setInterval: () => 0,
    replaceTiming: { quietMs: 50 },
  });
  await app.callCore("signIn", { server: service.origin, email: kim.email, password: kim.password });
  expect(await app.callCore("signInCode", { code: kim.code() })).toMatchObject({ state: "unlocked" });
  await app.callCore("folders");
  return { app, asked, clock, handlers, kim, discarded };
}

async function settled(app: DesktopApp): Promise<unknown> {
  for (let i = 0; i < 100 && !app.replacement.running(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  return app.replacement.running();
}

describe("the web process's replacement after a lock", () => {
  it.each([
    { way: "the header's Lock button", lock: async (d: Awaited<ReturnType<typeof unlockedDesktop>>) => void (await d.app.callCore("lock")) },
    {
      way: "the tray's Lock",
      lock: async (d: Awaited<ReturnType<typeof unlockedDesktop>>) => d.handlers.get("tray-lock")!({ payload: null }),
    },
    {
      way: "the idle lock of the background tick",
      lock: async (d: Awaited<ReturnType<typeof unlockedDesktop>>) => {
        await d.app.callCore("setLockMinutes", { minutes: 1 });
        d.clock.now += MINUTE + 1;
        await d.app.backgroundTick();
      },
    },
  ])("asks the shell once, after the keys are gone, for $way", async ({ lock }) => {
    const desktop = await unlockedDesktop();
    expect(desktop.app.replacement.running()).toBeNull();
    await lock(desktop);
    expect(await settled(desktop.app)).toBe("replaced");
    expect(desktop.asked).toEqual([{ state: "locked", savedItems: 0, handover: { openCopies: [] } }]);
    // A lock of a locked app ends no session: nothing more is asked.
    await desktop.app.callCore("lock");
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(desktop.app.replacement.running()).toBeNull();
    expect(desktop.asked).toHaveLength(1);
  });

  it("asks once after the user's sign-out, with the account forgotten", async () => {
    const desktop = await unlockedDesktop();
    await desktop.app.callCore("signOut");
    expect(await settled(desktop.app)).toBe("replaced");
    expect(desktop.asked).toEqual([{ state: "signed_out", savedItems: 0, handover: { openCopies: [] } }]);
  });

  it("asks nothing more for the sign-out of an app already locked", async () => {
    const locked = await unlockedDesktop();
    await locked.app.callCore("lock");
    await settled(locked.app);
    await locked.app.callCore("signOut");
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(locked.asked.map((a) => a.state)).toEqual(["locked"]);
  });

  it("lets a save the service is holding at the lock finish before asking", async () => {
    const desktop = await unlockedDesktop();
    const held = scenario.service.faults.hang("PUT /api/items/:id", 1);
    const saving = desktop.app.callCore("itemSave", { title: "Bank", username: "kim", password: "pw-before-lock" });
    await held.waitHeld(1);
    await desktop.app.callCore("lock");
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(desktop.asked).toEqual([]);
    held.release();
    await saving.catch(() => undefined);
    expect(await settled(desktop.app)).toBe("replaced");
    expect(desktop.asked).toEqual([{ state: "locked", savedItems: 1, handover: { openCopies: [] } }]);
  });

  it("takes back the copies opened for editing that the page before it handed over", async () => {
    const copy = { id: "doc-1", path: "/run/user/1/copies/a/Plan.odt", name: "Plan.odt", size: 3, mtime: 1, changed: true };
    const desktop = await unlockedDesktop({ openCopies: [copy] });
    // They are this page's own again: signing out wipes them, as it wipes every open copy.
    await desktop.app.callCore("signOut");
    expect(desktop.discarded).toEqual([copy.path]);
  });

  it("asks nothing when the user unlocks again before the page settled", async () => {
    const desktop = await unlockedDesktop();
    const held = scenario.service.faults.hang("PUT /api/items/:id", 1);
    void desktop.app.callCore("itemSave", { title: "Bank", username: "kim", password: "pw" }).catch(() => undefined);
    await held.waitHeld(1);
    await desktop.app.callCore("lock");
    await desktop.app.callCore("unlock", { password: desktop.kim.password });
    held.release();
    expect(await settled(desktop.app)).toBe("unlocked again");
    expect(desktop.asked).toEqual([]);
  });
});
