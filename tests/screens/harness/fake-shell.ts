// A fake of the desktop shell for the screen tests: it answers the pages' bridge calls, records
// them, and carries events between the two pages as the real shell carries them between the
// windows ("quick-ask", "quick-answer", "open-item"), and from itself ("tray-lock", "quick-open").
import type { Page } from "playwright-core";
import type { BridgeMessage, Envelope, JsonValue, WindowLabel } from "../../../web/shell";
import { fakeBridgeScript } from "./fake-bridge-script";

export interface ShellCall {
  from: WindowLabel;
  message: BridgeMessage;
}

export interface Delivery {
  to: WindowLabel;
  event: string;
  payload: JsonValue;
}

/** How the fake answers a command: a JSON value, or an error string when it throws. */
export type CommandScript = (args: Record<string, JsonValue>, from: WindowLabel) => JsonValue | Promise<JsonValue>;

export class FakeShell {
  readonly calls: ShellCall[] = [];
  readonly deliveries: Delivery[] = [];
  private readonly pages = new Map<WindowLabel, Page>();
  private readonly commands = new Map<string, CommandScript>();
  private readonly failingWindowActions = new Set<string>();

  /** Makes `page` the window `label`; call before the page loads. */
  async attach(label: WindowLabel, page: Page): Promise<void> {
    this.pages.set(label, page);
    await page.exposeBinding("__fakeShellCall", (_source, message: BridgeMessage) => this.call(label, message));
    await page.addInitScript(fakeBridgeScript);
  }

  /** Scripts the answer of one command; unscripted commands answer null. */
  command(name: string, script: CommandScript): this {
    this.commands.set(name, script);
    return this;
  }

  /** Makes a window operation ("show", "set-focus", "hide") fail from now on. */
  failWindow(action: string): this {
    this.failingWindowActions.add(action);
    return this;
  }

  /** The window operations ("show", "set-focus", "hide") a window asked for, in order. */
  windowActions(label: WindowLabel): string[] {
    return this.calls.flatMap((call) => (call.from === label && call.message.op === "window" ? [call.message.action] : []));
  }

  /** Sends an event to one window, as the shell does; answers how many listeners it reached. */
  async send(to: WindowLabel, event: string, payload: JsonValue = null): Promise<number> {
    const page = this.pages.get(to);
    if (!page) return 0;
    this.deliveries.push({ to, event, payload });
    const deliver = ({ name, value }: { name: string; value: unknown }): number =>
      (globalThis as unknown as { __fakeShellDeliver(e: string, p: unknown): number }).__fakeShellDeliver(name, value);
    return page.evaluate(deliver, { name: event, value: payload as unknown });
  }

  private async call(from: WindowLabel, message: BridgeMessage): Promise<Envelope> {
    this.calls.push({ from, message });
    try {
      switch (message.op) {
        case "invoke": {
          const script = this.commands.get(message.cmd);
          const args = "args" in message ? (JSON.parse(message.args) as Record<string, JsonValue>) : {};
          return { ok: true, value: script ? await script(args, from) : null };
        }
        case "emit": {
          const payload = JSON.parse(message.payload) as JsonValue;
          const targets = message.target ? [message.target] : [...this.pages.keys()].filter((label) => label !== from);
          // Delivered after the answer, as the real shell queues events on its main loop.
          setTimeout(() => targets.forEach((to) => void this.send(to, message.event, payload).catch(() => undefined)), 0);
          return { ok: true, value: null };
        }
        case "window":
          if (this.failingWindowActions.has(message.action)) return { ok: false, error: "not_allowed" };
          return { ok: true, value: null };
        case "app-info":
          return { ok: true, value: { name: "Corvanith", version: "0.1.12", identifier: "org.corvanith.desktop" } };
      }
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }
}
