// A small W3C WebDriver client over fetch: what the scenarios need of WebKitWebDriver.
export class WebDriverError extends Error {}

/** The key under which W3C WebDriver hands out element references. */
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export class WebDriverSession {
  constructor(
    readonly base: string,
    readonly id: string,
  ) {}

  static async start(base: string, capabilities: Record<string, unknown>): Promise<WebDriverSession> {
    const value = (await send(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } })) as { sessionId: string };
    return new WebDriverSession(base, value.sessionId);
  }

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return send(this.base, method, `/session/${this.id}${path}`, body);
  }

  windowHandles(): Promise<string[]> {
    return this.call("GET", "/window/handles") as Promise<string[]>;
  }

  async switchTo(handle: string): Promise<void> {
    await this.call("POST", "/window", { handle });
  }

  url(): Promise<string> {
    return this.call("GET", "/url") as Promise<string>;
  }

  /** Runs a script in the current window; `done` (the last argument) settles it with a value. */
  executeAsync<T = Json>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/async", { script, args }) as Promise<T>;
  }

  execute<T = Json>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/sync", { script, args }) as Promise<T>;
  }

  /** The first element matching a CSS selector (or an XPath, with `using`), or undefined. */
  async find(selector: string, using: "css selector" | "xpath" = "css selector"): Promise<string | undefined> {
    const found = (await this.call("POST", "/elements", { using, value: selector })) as Record<string, string>[];
    return found[0]?.[ELEMENT];
  }

  async click(element: string): Promise<void> {
    await this.call("POST", `/element/${element}/click`, {});
  }

  /** Types text into an element as key presses. */
  async type(element: string, text: string): Promise<void> {
    await this.call("POST", `/element/${element}/value`, { text });
  }

  /** A PNG of the current window's page. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call("GET", "/screenshot")) as string, "base64");
  }

  async setScriptTimeout(ms: number): Promise<void> {
    await this.call("POST", "/timeouts", { script: ms });
  }

  /** False once the driver has ended the session (as it does when the page's web process goes). */
  async alive(): Promise<boolean> {
    try {
      await this.windowHandles();
      return true;
    } catch (error) {
      if (error instanceof WebDriverError && error.message.includes("invalid session id")) return false;
      throw error;
    }
  }

  async end(): Promise<void> {
    await send(this.base, "DELETE", `/session/${this.id}`).catch(() => undefined);
  }
}

async function send(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { value: unknown };
  if (!response.ok) {
    const error = answer.value as { error?: string; message?: string };
    throw new WebDriverError(`${method} ${path}: ${error.error ?? response.status} ${error.message ?? ""}`);
  }
  return answer.value;
}
