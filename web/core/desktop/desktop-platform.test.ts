import { describe, expect, it } from "vitest";
import { desktopPlatform } from "./desktop-platform";
import { documentShell } from "./document-shell";
import type { ShellInvoke } from "./shell-invoke";

interface Call {
  command: string;
  args: unknown;
  headers?: Record<string, string>;
}

function recordingInvoke(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const invoke: ShellInvoke = async (command, args, options) => {
    calls.push(options?.headers ? { command, args, headers: options.headers } : { command, args });
    return answers[command] ?? null;
  };
  return { calls, invoke };
}

const unusedFetch = async () => {
  throw new TypeError("no network in this test");
};

describe("desktopPlatform binds each option to its shell command", () => {
  const bytes = new Uint8Array([1, 2, 3]);
  const cases: { name: string; run: (o: ReturnType<typeof desktopPlatform>) => Promise<unknown>; call: Call }[] = [
    { name: "local get, one key", run: (o) => o.local.get("account" as never), call: { command: "store_get", args: { keys: ["account"] } } },
    { name: "local get, no keys", run: (o) => o.local.get(undefined as never), call: { command: "store_get", args: { keys: [] } } },
    { name: "local set", run: (o) => o.local.set({ a: 1 }), call: { command: "store_set", args: { items: { a: 1 } } } },
    { name: "local remove, key list", run: (o) => o.local.remove(["a", 7 as never]), call: { command: "store_remove", args: { keys: ["a", "7"] } } },
    { name: "clipboard rounds the delay", run: (o) => o.clipboard!("pw", 29_999.6), call: { command: "clip_copy", args: { value: "pw", clearAfterMs: 30_000 } } },
    { name: "keystore get", run: (o) => o.keystore!.get(), call: { command: "keystore_get", args: {} } },
    { name: "keystore set", run: (o) => o.keystore!.set("secret"), call: { command: "keystore_set", args: { value: "secret" } } },
    { name: "keystore remove", run: (o) => o.keystore!.remove(), call: { command: "keystore_remove", args: {} } },
    { name: "typeOut", run: (o) => o.typeOut!("pw"), call: { command: "type_into_previous", args: { value: "pw" } } },
    { name: "nativeHost as boolean", run: (o) => o.nativeHost!(1 as never), call: { command: "native_setup", args: { on: true } } },
  ];
  it.each(cases)("$name", async ({ run, call }) => {
    const shell = recordingInvoke();
    await run(desktopPlatform({ invoke: shell.invoke, fetch: unusedFetch }));
    expect(shell.calls).toEqual([call]);
  });

  it("sets the fixed options and leaves the core's defaults alone", () => {
    const options = desktopPlatform({ invoke: recordingInvoke().invoke, fetch: unusedFetch });
    expect(options.platform).toBe("desktop");
    expect(options.focused?.()).toBe(true);
    expect(options.deviceName).toMatch(/^Corvanith desktop/);
    expect("now" in options).toBe(false);
    expect("approveExtensionKey" in options).toBe(false);
    for (const unset of ["deliver", "desktopUnlock", "browserPasswords", "deviceKey", "saveWait", "subtle", "passwordsOnly"]) {
      expect(unset in options).toBe(false);
    }
    const now = () => 5;
    expect(desktopPlatform({ invoke: recordingInvoke().invoke, fetch: unusedFetch, now }).now).toBe(now);
  });

  it("answers null from the keystore when nothing is stored", async () => {
    const options = desktopPlatform({ invoke: recordingInvoke({ keystore_get: null }).invoke, fetch: unusedFetch });
    expect(await options.keystore!.get()).toBeNull();
  });

  it("builds the documents handlers over the context", () => {
    const options = desktopPlatform({ invoke: recordingInvoke().invoke, fetch: unusedFetch });
    const handlers = options.documents!({} as never) as Record<string, unknown>;
    expect(typeof handlers.docOpen).toBe("function");
    expect(typeof handlers.vaultTree).toBe("function");
  });

  describe("document operations", () => {
    const docCases: { name: string; run: (d: ReturnType<typeof documentShell>) => Promise<unknown>; call: Call; answer?: unknown; result?: unknown }[] = [
      {
        name: "save sends the raw body and the encoded name, not the type",
        run: (d) => d.save("Rëport (1)/x y.pdf", bytes, "application/pdf"),
        call: { command: "save_download", args: bytes, headers: { "x-name": "R%C3%ABport%20(1)%2Fx%20y.pdf" } },
        answer: "/home/u/Downloads/x.pdf",
        result: "/home/u/Downloads/x.pdf",
      },
      {
        name: "open sends the name and the program",
        run: (d) => d.open("a&b.odt", bytes, "plumewick"),
        call: { command: "open_document", args: bytes, headers: { "x-name": "a%26b.odt", "x-with": "plumewick" } },
        answer: { app: "plumewick", changed: true, path: "/run/c/a&b.odt" },
        result: { app: "plumewick", changed: true, path: "/run/c/a&b.odt" },
      },
      { name: "read answers bytes", run: (d) => d.read("/p"), call: { command: "read_document", args: { path: "/p" } }, answer: bytes, result: bytes },
      { name: "discard", run: (d) => d.discard("/p"), call: { command: "discard_document", args: { path: "/p" } } },
      { name: "stat answers the pair", run: (d) => d.stat("/p"), call: { command: "stat_document", args: { path: "/p" } }, answer: [12, 1700], result: [12, 1700] },
      { name: "plumewick", run: (d) => d.plumewick(), call: { command: "plumewick_available", args: {} }, answer: true, result: true },
    ];
    it.each(docCases)("$name", async ({ run, call, answer, result }) => {
      const shell = recordingInvoke({ [call.command]: answer });
      const value = await run(documentShell(shell.invoke));
      expect(shell.calls).toEqual([call]);
      if (result !== undefined) expect(value).toEqual(result);
    });

    it("refuses a read answer that is not bytes", async () => {
      await expect(documentShell(recordingInvoke({ read_document: { not: "bytes" } }).invoke).read("/p")).rejects.toThrow();
    });
  });

  it("passes a command's error text on as the operation's failure", async () => {
    const invoke: ShellInvoke = async () => {
      throw new Error("no_typing");
    };
    await expect(desktopPlatform({ invoke, fetch: unusedFetch }).typeOut!("x")).rejects.toThrow("no_typing");
  });
});
