// The message channel to the shell as the page bridge script installs it (window.__corvanith):
// a command call with JSON arguments, or with raw bytes and headers; the answer is a value, bytes
// or an error text.
export type BridgeMessage =
  | { op: "invoke"; cmd: string; args: string }
  | { op: "invoke"; cmd: string; body: Uint8Array; headers: Record<string, string> };

export type BridgeAnswer =
  | { ok: true; value: unknown }
  | { ok: true; bytes: Uint8Array }
  | { ok: false; error: unknown };

export type BridgeCall = (message: BridgeMessage) => Promise<BridgeAnswer>;

interface PageBridge {
  call: BridgeCall;
}

// The shell's channel, or a call that always fails outside the app (a plain browser, tests).
export function pageBridgeCall(): BridgeCall {
  const bridge = (globalThis as { __corvanith?: PageBridge }).__corvanith;
  if (bridge && typeof bridge.call === "function") return (message) => bridge.call(message);
  return async () => ({ ok: false, error: "no_shell" });
}

export class CommandFailure extends Error {
  constructor(readonly reason: string) {
    super(reason);
    this.name = "CommandFailure";
  }
}

function failureText(error: unknown): string {
  return typeof error === "string" ? error : JSON.stringify(error ?? null);
}

// A command with JSON arguments; its JSON answer, or CommandFailure with the error text.
export async function invokeJson(call: BridgeCall, cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const answer = await call({ op: "invoke", cmd, args: JSON.stringify(args) });
  if (!answer.ok) throw new CommandFailure(failureText(answer.error));
  return "value" in answer ? answer.value : answer.bytes;
}

// A command whose answer is raw bytes.
export async function invokeBytes(call: BridgeCall, message: BridgeMessage): Promise<Uint8Array> {
  const answer = await call(message);
  if (!answer.ok) throw new CommandFailure(failureText(answer.error));
  if (!("bytes" in answer)) throw new CommandFailure("expected bytes");
  return answer.bytes;
}

// A command with a raw body (and headers); its JSON answer.
export async function invokeRaw(
  call: BridgeCall,
  cmd: string,
  body: Uint8Array,
  headers: Record<string, string>,
): Promise<unknown> {
  const answer = await call({ op: "invoke", cmd, body, headers });
  if (!answer.ok) throw new CommandFailure(failureText(answer.error));
  return "value" in answer ? answer.value : answer.bytes;
}
