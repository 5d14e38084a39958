import { describe, expect, it } from "vitest";
import { type BridgeEvent, type BridgeMessage, type Envelope, type NativeBridge, Shell, ShellError, unwrap } from "./bridge";

// A stand-in for the bridge script that records the messages and answers from a script of envelopes.
function fakeBridge(answers: Envelope[]) {
  const sent: BridgeMessage[] = [];
  const listeners = new Map<string, Set<(e: BridgeEvent) => void>>();
  const bridge: NativeBridge = {
    call: async (message) => {
      sent.push(message);
      const answer = answers.shift();
      if (!answer) throw new Error("no answer scripted");
      return answer;
    },
    listen: (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };
  const deliver = (event: string, payload: unknown) =>
    listeners.get(event)?.forEach((h) => h({ event, payload } as BridgeEvent));
  return { shell: new Shell(() => bridge), sent, deliver };
}

describe("Shell", () => {
  it("sends JSON arguments as text and answers the value", async () => {
    const { shell, sent } = fakeBridge([{ ok: true, value: { a: 1 } }]);
    await expect(shell.invoke("store_get", { key: "nativeHost" })).resolves.toEqual({ a: 1 });
    expect(sent).toEqual([{ op: "invoke", cmd: "store_get", args: '{"key":"nativeHost"}' }]);
  });

  it("sends raw bodies as Uint8Array with their headers and answers raw bytes", async () => {
    const bytes = new Uint8Array([0, 255, 7]);
    const { shell, sent } = fakeBridge([{ ok: true, bytes: new Uint8Array([9]) }]);
    const answer = await shell.invokeRaw<Uint8Array>("save_download", bytes, { name: "a.pdf" });
    expect(answer).toBeInstanceOf(Uint8Array);
    expect([...answer]).toEqual([9]);
    expect(sent[0]).toEqual({ op: "invoke", cmd: "save_download", body: bytes, headers: { name: "a.pdf" } });
  });

  it("turns a refusal into a ShellError carrying the error string", async () => {
    const { shell } = fakeBridge([{ ok: false, error: "window quick is not allowed to call store_get" }]);
    const failure = shell.invoke("store_get", {}).catch((e: unknown) => e);
    const error = await failure;
    expect(error).toBeInstanceOf(ShellError);
    expect((error as ShellError).message).toBe("window quick is not allowed to call store_get");
  });

  it("emits with the payload as JSON text, to all or to one window", async () => {
    const { shell, sent } = fakeBridge([
      { ok: true, value: null },
      { ok: true, value: null },
    ]);
    await shell.emitTo("main", "quick-ask", { id: 3, msg: { type: "status" } });
    await shell.emit("open-item", { id: "x" });
    expect(sent).toEqual([
      { op: "emit", event: "quick-ask", payload: '{"id":3,"msg":{"type":"status"}}', target: "main" },
      { op: "emit", event: "open-item", payload: '{"id":"x"}' },
    ]);
  });

  it("listens until told to stop", () => {
    const { shell, deliver } = fakeBridge([]);
    const seen: unknown[] = [];
    const stop = shell.listen<{ canType: boolean }>("quick-open", (e) => seen.push(e.payload.canType));
    deliver("quick-open", { canType: true });
    stop();
    deliver("quick-open", { canType: false });
    expect(seen).toEqual([true]);
  });

  it("asks for its own window and the app information", async () => {
    const { shell, sent } = fakeBridge([
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: { name: "Corvanith", version: "0.1.12", identifier: "org.corvanith.desktop" } },
    ]);
    await shell.hideWindow();
    await shell.showWindow();
    await shell.focusWindow();
    await expect(shell.appInfo()).resolves.toEqual({ name: "Corvanith", version: "0.1.12", identifier: "org.corvanith.desktop" });
    expect(sent.map((m) => ("action" in m ? m.action : m.op))).toEqual(["hide", "show", "set-focus", "app-info"]);
  });

  it("fails clearly without the bridge script", async () => {
    await expect(new Shell().invoke("store_get")).rejects.toThrow("the shell bridge is missing");
    expect(() => unwrap({ ok: false, error: "no_home" })).toThrow(ShellError);
  });
});
