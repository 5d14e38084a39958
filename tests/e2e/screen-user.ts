// A user at one of the program's windows: finds controls by what they say, clicks them and types
// into them with real key presses through the driver, reads what the window shows, and keeps a
// picture of each screen under tests/artifacts/e2e/.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT, waitFor, type Program } from "./program";
import { screenPng } from "./screen-picture";

const ARTIFACTS = join(ROOT, "tests/artifacts/e2e");
const CONTROL = "\uE009";
export const ENTER = "\uE007";
const SPACE = "\uE00D";
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** An XPath literal for any text (quotes included). */
export function literal(text: string): string {
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text.split("'").map((part) => `'${part}'`).join(`, "'", `)})`;
}

export class ScreenUser {
  constructor(
    private readonly program: Program,
    readonly window: "main" | "quick",
    private readonly theme: string,
  ) {}

  private get driver() {
    return this.program.driver;
  }

  async focus(): Promise<void> {
    await this.driver.switchTo(this.program.handles[this.window]);
  }

  /** The element matching a CSS selector, once it is there. */
  async find(css: string, ms = 15_000): Promise<string> {
    await this.focus();
    return this.until(css, () => this.driver.find(css), ms);
  }

  /** A button (or link) whose own text or accessible label is `name`, optionally inside `within` (CSS). */
  async button(name: string, within = "", ms = 15_000): Promise<string> {
    await this.focus();
    const scope = within === "" ? "" : await this.xpathOf(within);
    const xpath = `${scope}//*[self::button or self::a][normalize-space(.)=${literal(name)} or @aria-label=${literal(name)}][not(@disabled)]`;
    return this.until(`the "${name}" button`, () => this.driver.find(xpath, "xpath"), ms);
  }

  async click(name: string, within = ""): Promise<void> {
    // A control drawn again between finding and pressing it is found again.
    for (let tries = 0; ; tries++) {
      try {
        return await this.press(await this.button(name, within));
      } catch (error) {
        if (tries >= 3 || !/stale element/.test(String(error))) throw error;
      }
    }
  }

  /** Opens a list from its tile (the tile says its name and how many logins it holds). */
  async openTile(name: string): Promise<void> {
    await this.focus();
    const xpath = `//ul[@aria-label='Lists']//button[starts-with(normalize-space(.), ${literal(name)})]`;
    await this.press(await this.until(`the tile of ${name}`, () => this.driver.find(xpath, "xpath")));
  }

  /** Presses a control from the keyboard: focus moves to it and Space (a button) or Enter (a link)
   *  activates it. */
  async press(element: string): Promise<void> {
    const tag = await this.driver.executeAsync<string>("arguments[1](arguments[0].localName)", { [ELEMENT]: element });
    await this.driver.type(element, tag === "a" ? ENTER : SPACE);
  }

  /** Opens a login from the Passwords tab's results by its name. */
  async openRow(title: string): Promise<void> {
    await this.focus();
    const xpath = `//section[@aria-label='Passwords']//li/button[.//strong[normalize-space(.)=${literal(title)}]]`;
    await this.press(await this.until(`the row of ${title}`, () => this.driver.find(xpath, "xpath")));
  }

  /** The input (or text area, select) inside the label that says `label`. */
  async field(label: string, within = ""): Promise<string> {
    await this.focus();
    const scope = within === "" ? "" : await this.xpathOf(within);
    const xpath = `${scope}//label[contains(normalize-space(.), ${literal(label)})]//*[self::input or self::textarea or self::select]`;
    return this.until(`the "${label}" field`, () => this.driver.find(xpath, "xpath"));
  }

  /** Types into a field, replacing what it held (Ctrl+A selects it first, as a user would). */
  async fill(label: string, text: string, within = ""): Promise<void> {
    const field = await this.field(label, within);
    await this.driver.click(field);
    await this.driver.type(field, `${CONTROL}a${CONTROL}`);
    await this.driver.type(field, text);
  }

  /** The window's visible text. */
  async text(): Promise<string> {
    await this.focus();
    return this.driver.executeAsync<string>("arguments[0](document.body.innerText)");
  }

  /** Waits until the window shows `wanted` (a text or a pattern) and answers the whole text. */
  async shows(wanted: string | RegExp, ms = 15_000): Promise<string> {
    return this.until(`the window to show ${String(wanted)}`, async () => {
      const text = await this.text();
      return (typeof wanted === "string" ? text.includes(wanted) : wanted.test(text)) ? text : undefined;
    }, ms);
  }

  async gone(wanted: string, ms = 15_000): Promise<void> {
    await this.until(`the window to stop showing ${wanted}`, async () => ((await this.text()).includes(wanted) ? undefined : true), ms);
  }

  /** Answers a confirmation the page asked (`window.confirm`). */
  async accept(): Promise<void> {
    const { base, id } = this.driver;
    await waitFor("the question", async () => {
      const response = await fetch(`${base}/session/${id}/alert/accept`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: "{}",
      });
      return response.ok ? true : undefined;
    }, 10_000);
  }

  /** Keeps a picture of the screen as tests/artifacts/e2e/<name>-<theme>.png. Taken from the X
   *  server, not the driver: the driver's screenshot of a page can wait forever for a paint. */
  async picture(name: string): Promise<void> {
    const png = await screenPng(this.program.env);
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(join(ARTIFACTS, `${name}-${this.theme}.png`), png);
  }

  private async xpathOf(css: string): Promise<string> {
    // Turns the common "tag", "tag[aria-label="x"]" and "[role="r"][aria-label="x"]" forms into XPath so
    // text and scope combine in one query.
    const m = /^([a-z]+)?(?:\[role="([^"]+)"\])?(?:\[aria-label="([^"]+)"\])?$/.exec(css);
    if (!m || css === "") throw new Error(`unsupported scope ${css}`);
    const role = m[2] === undefined ? "" : `[@role=${literal(m[2])}]`;
    const label = m[3] === undefined ? "" : `[@aria-label=${literal(m[3])}]`;
    return `//${m[1] ?? "*"}${role}${label}`;
  }

  /** `waitFor`, with what the window showed added to a time-out. */
  private async until<T>(what: string, probe: () => Promise<T | undefined>, ms = 15_000): Promise<T> {
    try {
      return await waitFor(what, probe, ms);
    } catch (error) {
      const shown = await this.driver.executeAsync<string>("arguments[0](document.body.innerText)").catch(() => "?");
      throw new Error(`${String(error)}\n--- the ${this.window} window shows:\n${shown.slice(0, 1500)}`);
    }
  }
}
