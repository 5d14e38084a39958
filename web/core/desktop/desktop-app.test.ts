import { describe, expect, it, vi } from "vitest";
import { createMemoryRecordStore } from "../../../tests/support/memory-record-store";
import { startDesktopApp } from "./desktop-app";
import { createNotifyUser } from "./notify-user";

function fakeShell() {
  const listening: string[] = [];
  const commands: string[] = [];
  return {
    listening,
    commands,
    events: {
      listen: (event: string) => {
        listening.push(event);
        return () => undefined;
      },
      emitTo: async () => undefined,
    },
    window: { showWindow: vi.fn(async () => undefined), focusWindow: vi.fn(async () => undefined) },
    invoke: async (command: string) => {
      commands.push(command);
      return command === "store_get" ? {} : null;
    },
  };
}

const offline = async () => {
  throw new TypeError("offline");
};

describe("startDesktopApp", () => {
  it("registers the window handlers before the first tick and ticks every 60 s", async () => {
    const shell = fakeShell();
    const timers: number[] = [];
    const listenedAtFirstCommand: string[][] = [];
    const invoke = async (command: string) => {
      if (listenedAtFirstCommand.length === 0) listenedAtFirstCommand.push([...shell.listening]);
      return shell.invoke(command);
    };
    const app = startDesktopApp({
      ...shell,
      invoke,
      fetch: offline,
      cacheStore: createMemoryRecordStore(),
      setInterval: (_run, ms) => timers.push(ms),
    });
    expect(timers).toEqual([60_000]);
    expect(shell.listening).toEqual(["tray-lock", "native-ask", "quick-ask"]);
    await app.backgroundTick();
    expect(listenedAtFirstCommand[0]).toEqual(["tray-lock", "native-ask", "quick-ask"]);
    expect(await app.callCore("status")).toMatchObject({ state: "signed_out" });
  });

  it("still runs the watcher's tick when the core's tick fails", async () => {
    const shell = fakeShell();
    const app = startDesktopApp({ ...shell, fetch: offline, cacheStore: createMemoryRecordStore(), setInterval: () => 0 });
    vi.spyOn(app.coreInstance, "tick").mockRejectedValue(new Error("tick failed"));
    const watcherTick = vi.spyOn(app.watcher, "tick");
    await app.backgroundTick();
    await new Promise((resolve) => setTimeout(resolve, 50));
    watcherTick.mockClear();
    await expect(app.backgroundTick()).resolves.toBeUndefined();
    expect(watcherTick).toHaveBeenCalledTimes(1);
  });

  it("asks the registered asker after showing and focusing the window; no asker declines", async () => {
    const shell = fakeShell();
    const app = startDesktopApp({ ...shell, fetch: offline, cacheStore: createMemoryRecordStore(), setInterval: () => 0 });
    const approve = app.approveExtensionKey;
    expect(await approve({ fingerprint: "F", server: "s", email: "e" })).toBe(false);
    expect(shell.window.showWindow).not.toHaveBeenCalled();
    const asker = vi.fn(async () => true);
    const stop = app.setExtensionAsker(asker);
    expect(await approve({ fingerprint: "F", server: "s", email: "e" })).toBe(true);
    expect(shell.window.showWindow).toHaveBeenCalledTimes(1);
    expect(shell.window.focusWindow).toHaveBeenCalledTimes(1);
    stop();
    expect(await approve({ fingerprint: "F", server: "s", email: "e" })).toBe(false);
  });
});

describe("notifyUser", () => {
  const cases: { name: string; permission: NotificationPermission; allowed: boolean; requested: NotificationPermission; shown: boolean }[] = [
    { name: "granted shows", permission: "granted", allowed: false, requested: "denied", shown: true },
    { name: "undecided asks the shell", permission: "default", allowed: true, requested: "denied", shown: true },
    { name: "undecided and refused requests", permission: "default", allowed: false, requested: "granted", shown: true },
    { name: "denied and refused drops it", permission: "denied", allowed: true, requested: "denied", shown: false },
  ];
  it.each(cases)("$name", async ({ permission, allowed, requested, shown }) => {
    const show = vi.fn(async () => undefined);
    const notify = createNotifyUser({ permission: () => permission, allowed: async () => allowed, request: async () => requested, show });
    await notify({ title: "T", message: "M" });
    expect(show.mock.calls).toEqual(shown ? [["T", "M"]] : []);
  });

  it("never fails when showing fails", async () => {
    const notify = createNotifyUser({
      permission: () => "granted",
      allowed: async () => true,
      request: async () => "granted",
      show: async () => Promise.reject(new Error("no service")),
    });
    await expect(notify({ title: "T", message: "M" })).resolves.toBeUndefined();
  });
});
