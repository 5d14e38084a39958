// Installed into each page before its scripts run, in place of the bridge script the real shell
// injects (window.__corvanith): calls go to the test process through the exposed binding
// `__fakeShellCall`; events come back through `__fakeShellDeliver`.
export const fakeBridgeScript = `(() => {
  const listeners = new Map();
  const toWire = (message) =>
    message.body instanceof Uint8Array ? { ...message, body: Array.from(message.body) } : message;
  const fromWire = (answer) =>
    answer && answer.ok && Array.isArray(answer.bytes) ? { ok: true, bytes: Uint8Array.from(answer.bytes) } : answer;
  const bridge = Object.freeze({
    call: async (message) => fromWire(await globalThis.__fakeShellCall(toWire(message))),
    listen: (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  });
  Object.defineProperty(globalThis, "__corvanith", { value: bridge });
  Object.defineProperty(globalThis, "__fakeShellDeliver", {
    value: (event, payload) => {
      const set = listeners.get(event);
      for (const handler of set ? [...set] : []) handler({ event, payload });
      return set ? set.size : 0;
    },
  });
})();`;
