import { describe, expect, it } from "vitest";
import { memorySession } from "./memory-session";
import { desktopDeviceName } from "./device-name";

describe("memorySession", () => {
  it("answers an empty object for a key never set", async () => {
    expect(await memorySession().get(["missing"])).toEqual({});
  });

  it("copies on the way in and on the way out", async () => {
    const session = memorySession();
    const value = { vmk: new Uint8Array([1, 2]), units: ["a"] };
    await session.set({ unlocked: value });
    value.units.push("changed-after-set");
    value.vmk[0] = 9;
    const first = (await session.get(["unlocked"])) as { unlocked: typeof value };
    expect(first.unlocked).toEqual({ vmk: new Uint8Array([1, 2]), units: ["a"] });
    first.unlocked.units.push("changed-after-get");
    expect(((await session.get("unlocked" as never)) as { unlocked: typeof value }).unlocked.units).toEqual(["a"]);
  });

  it("reads every key without keys, and removes one key or a list", async () => {
    const session = memorySession();
    await session.set({ a: 1, b: 2, c: 3 });
    expect(await session.get(undefined as never)).toEqual({ a: 1, b: 2, c: 3 });
    await session.remove("a");
    await session.remove(["b", "nope"]);
    expect(await session.get(["a", "b", "c"])).toEqual({ c: 3 });
  });
});

describe("desktopDeviceName", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) Linux-ish", "Corvanith desktop on Windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "Corvanith desktop on macOS"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Corvanith desktop on Linux"],
    ["SomethingElse/1.0", "Corvanith desktop"],
    ["", "Corvanith desktop"],
  ])("%s", (agent, name) => {
    expect(desktopDeviceName(agent)).toBe(name);
  });
});
