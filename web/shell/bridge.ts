// The page's typed access to the shell: commands (JSON arguments or raw bytes with headers), events
// between the windows, the page's own window, and the application's information. It sits over the
// bridge script the shell installs at document start (window.__corvanith); every call is checked by
// the shell against the calling window's permissions before anything runs.

/** Any JSON value. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** What one call to the shell answers, as the bridge script hands it over. */
export type Envelope = { ok: true; value: JsonValue } | { ok: true; bytes: Uint8Array } | { ok: false; error: string };

/** The messages the bridge script carries to the shell. */
export type BridgeMessage =
  | { op: "invoke"; cmd: string; args: string }
  | { op: "invoke"; cmd: string; body: Uint8Array; headers: Record<string, string> }
  | { op: "emit"; event: string; payload: string; target?: WindowLabel }
  | { op: "window"; action: "hide" | "show" | "set-focus" }
  | { op: "app-info" };

export interface BridgeEvent<T = JsonValue> {
  event: string;
  payload: T;
}

/** What the bridge script offers (window.__corvanith). */
export interface NativeBridge {
  call(message: BridgeMessage): Promise<Envelope>;
  listen(event: string, handler: (event: BridgeEvent) => void): () => void;
}

export type WindowLabel = "main" | "quick";

/** The events a page may send; the shell's own ("tray-lock", "native-ask", "quick-open") it only receives. */
export type PageEvent = "quick-ask" | "quick-answer" | "open-item";
export type ShellEvent = PageEvent | "tray-lock" | "native-ask" | "quick-open";

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
}

/** A call the shell or the command refused; `message` is the command's error string. */
export class ShellError extends Error {
  override readonly name = "ShellError";
}

function nativeBridge(): NativeBridge {
  const bridge = (globalThis as { __corvanith?: NativeBridge }).__corvanith;
  if (!bridge) throw new ShellError("the shell bridge is missing");
  return bridge;
}

/** The value of an answer, or a ShellError with its error string. */
export function unwrap(answer: Envelope): JsonValue | Uint8Array {
  if (answer.ok) return "bytes" in answer ? answer.bytes : answer.value;
  throw new ShellError(answer.error);
}

export class Shell {
  constructor(private readonly bridge: () => NativeBridge = nativeBridge) {}

  private async call(message: BridgeMessage): Promise<JsonValue | Uint8Array> {
    return unwrap(await this.bridge().call(message));
  }

  /** Calls a command with JSON arguments (an object, keyed as the command decodes them). */
  async invoke<T extends JsonValue | Uint8Array = JsonValue>(command: string, args: Record<string, JsonValue> = {}): Promise<T> {
    return (await this.call({ op: "invoke", cmd: command, args: JSON.stringify(args) })) as T;
  }

  /** Calls a command with a raw body and headers; the answer may be JSON or raw bytes. */
  async invokeRaw<T extends JsonValue | Uint8Array = JsonValue>(
    command: string,
    body: Uint8Array,
    headers: Record<string, string> = {},
  ): Promise<T> {
    return (await this.call({ op: "invoke", cmd: command, body, headers })) as T;
  }

  /** Sends an event to every window, or to one. */
  async emit(event: PageEvent, payload: JsonValue = null, target?: WindowLabel): Promise<void> {
    const message: BridgeMessage = { op: "emit", event, payload: JSON.stringify(payload) };
    await this.call(target ? { ...message, target } : message);
  }

  /** Sends an event to one window. */
  emitTo(target: WindowLabel, event: PageEvent, payload: JsonValue = null): Promise<void> {
    return this.emit(event, payload, target);
  }

  /** Listens for an event sent to this window; answers the function that stops listening. */
  listen<T = JsonValue>(event: ShellEvent, handler: (event: BridgeEvent<T>) => void): () => void {
    return this.bridge().listen(event, handler as (event: BridgeEvent) => void);
  }

  async hideWindow(): Promise<void> {
    await this.call({ op: "window", action: "hide" });
  }

  async showWindow(): Promise<void> {
    await this.call({ op: "window", action: "show" });
  }

  async focusWindow(): Promise<void> {
    await this.call({ op: "window", action: "set-focus" });
  }

  async appInfo(): Promise<AppInfo> {
    return (await this.call({ op: "app-info" })) as unknown as AppInfo;
  }
}

/** The shell of the page this module runs in. */
export const shell = new Shell();
