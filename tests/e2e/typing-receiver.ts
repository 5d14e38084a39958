// Another X client that receives typed keys: `xev` with a window of its own, in a UTF-8 locale, so
// each key press is reported with the text it gives (XmbLookupString) as the bytes it decoded. The
// text received is those bytes put together: exactly what an application reading the keys gets.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { promisify } from "node:util";
import { waitFor } from "./program";

const run = promisify(execFile);

/** The text given by the key presses in xev's output (key releases carry no XmbLookupString line). */
export function textOfKeyPresses(output: string): string {
  const bytes: number[] = [];
  for (const match of output.matchAll(/XmbLookupString gives (\d+) bytes:(?: \(([0-9a-f ]+)\))?/g)) {
    if (Number(match[1]) === 0) continue;
    for (const hex of match[2]!.trim().split(/\s+/)) bytes.push(Number.parseInt(hex, 16));
  }
  return Buffer.from(bytes).toString("utf8");
}

/** The X server's keyboard map as text: the program lends spare keys to characters the layout lacks
 *  and must give them back once it has typed. */
export async function keyboardMap(env: NodeJS.ProcessEnv): Promise<string> {
  return (await run("xkbcomp", ["-xkb", env.DISPLAY ?? ":0", "-"], { env, maxBuffer: 8 << 20 })).stdout;
}

export class TypingReceiver {
  private output = "";

  private constructor(
    private readonly child: ChildProcess,
    readonly window: string,
    private readonly env: NodeJS.ProcessEnv,
  ) {}

  /** Starts the receiving window (named `name`) and waits until it is mapped. */
  static async start(env: NodeJS.ProcessEnv, name: string): Promise<TypingReceiver> {
    const child = spawn("xev", ["-event", "keyboard", "-name", name], {
      env: { ...env, LC_ALL: "C.UTF-8" },
      stdio: ["ignore", "pipe", "ignore"],
    });
    const found = await waitFor("the receiving window", async () => {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${name}$`], { env });
      return stdout.trim().split("\n")[0] || undefined;
    }, 10_000);
    const receiver = new TypingReceiver(child, found, env);
    child.stdout!.setEncoding("utf8");
    child.stdout!.on("data", (chunk: string) => {
      receiver.output += chunk;
    });
    return receiver;
  }

  /** Brings the window to the front with the keyboard focus, as a click on it would. */
  async focus(): Promise<void> {
    await run("xdotool", ["windowactivate", "--sync", this.window], { env: this.env, timeout: 10_000 });
  }

  /** Everything typed into the window so far. */
  text(): string {
    return textOfKeyPresses(this.output);
  }

  /** Waits until the window has received `wanted` in full (it may hold more). */
  async received(wanted: string, ms = 15_000): Promise<string> {
    return waitFor(`"${wanted}" typed into the receiving window`, async () => (this.text().includes(wanted) ? this.text() : undefined), ms)
      .catch((error: unknown) => {
        throw new Error(`${String(error)}; it received ${JSON.stringify(this.text())}`);
      });
  }

  /** Closes the window; answers once xev has ended. */
  async close(): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const ended = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.kill("SIGTERM");
    await ended;
  }
}
