/*
 * Supplies the JavaScript that gives a page its two entry points to the shell. Calls go out
 * through the WebKit message handler and come back as a promise of an envelope; events come in as
 * a name and JSON text and go to the listeners in a map that listen and deliver share. Without the
 * handler, or when the page already has the object, the script changes nothing, so a second run
 * keeps the existing listeners.
 */
#include "shell/bridge_script.hpp"

namespace corvanith::shell {

// Raw bodies are turned into text in pieces of 0x8000 bytes, because apply passes every byte as an
// argument and engines limit how many a call may have: 70000 bytes make three pieces. Each listen
// call wraps its handler, so a handler added twice runs twice and each returned function removes
// just its own entry. Delivery walks a copy of the set, and rethrows a listener's exception in a
// microtask so the remaining listeners still run.
std::string_view bridge_script() {
  return R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.corvanith;
  if (!channel || Object.prototype.hasOwnProperty.call(window, "__corvanith")) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  const listen = (event, handler) => {
    if (typeof event !== "string" || typeof handler !== "function") throw new TypeError("listen(event, handler)");
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (e) => handler(e);
    set.add(entry);
    return () => { set.delete(entry); };
  };
  const deliver = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set || set.size === 0) return false;
    let payload;
    try { payload = JSON.parse(payloadText); } catch { return false; }
    for (const entry of [...set]) {
      try { entry({ event, payload }); } catch (error) { queueMicrotask(() => { throw error; }); }
    }
    return true;
  };
  // Typed arrays do not survive the message channel: raw bytes travel as byte strings (one
  // character per byte) and become Uint8Array again on arrival.
  const toWire = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return text;
  };
  const fromWire = (text) => {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  };
  const call = (message) => {
    if (message && typeof message === "object" && "body" in message) {
      if (!(message.body instanceof Uint8Array)) return Promise.resolve({ ok: false, error: "a raw body must be a Uint8Array" });
      message = { ...message, body: toWire(message.body) };
    }
    return post(message).then((answer) => {
      if (answer && answer.ok === true && typeof answer.bytes === "string") return { ok: true, bytes: fromWire(answer.bytes) };
      if (answer && answer.ok === true && typeof answer.json === "string") return { ok: true, value: JSON.parse(answer.json) };
      return answer;
    });
  };
  const api = Object.freeze({ call, listen });
  Object.defineProperty(window, "__corvanith", { value: api, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__corvanithDeliver", { value: deliver, writable: false, configurable: false, enumerable: false });
})();
)JS";
}

}  // namespace corvanith::shell
