// A user's steps once the program replaced its web process at lock. The driver's session ended with
// the old process, so these go through the X server only: key presses (xdotool) into the focused
// window, the tray over the session bus, the clipboard as another X client, pictures of the screen.
import { execFile } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { ROOT, waitFor, type Program } from "./program";
import { screenPng } from "./screen-picture";
import { chooseTrayEntry } from "./tray";
import { readClipboard } from "./x-clipboard";

const run = promisify(execFile);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type XProgram = Pick<Program, "env" | "pid" | "service">;

async function xdotool(program: XProgram, ...args: string[]): Promise<string> {
  return (await run("xdotool", args, { env: program.env, timeout: 15_000 })).stdout.trim();
}

/** The X window shown under a title, or undefined when none is mapped. */
export async function shownWindow(program: XProgram, title: string): Promise<string | undefined> {
  const found = await xdotool(program, "search", "--onlyvisible", "--name", `^${title}$`).catch(() => "");
  return found.split("\n").find((line) => line !== "");
}

/** Where a window is and how big: "x,y wxh" as xdotool reports it. */
export async function placeOf(program: XProgram, window: string): Promise<string> {
  const text = await xdotool(program, "getwindowgeometry", "--shell", window);
  const field = (name: string) => /^(\w+)=(\d+)$/m.exec(text.split("\n").find((line) => line.startsWith(`${name}=`)) ?? "")?.[2];
  return `${field("X")},${field("Y")} ${field("WIDTH")}x${field("HEIGHT")}`;
}

/** Keeps a picture of the screen as tests/artifacts/e2e/<name>-<theme>.png. */
export async function keepPicture(program: XProgram, name: string, theme: "light" | "dark"): Promise<void> {
  const folder = join(ROOT, "tests/artifacts/e2e");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${name}-${theme}.png`), await screenPng(program.env));
}

/**
 * Types the master password into the main window's unlock form (focused when the page starts) and
 * presses Enter, until the unlock reaches the service (the core reads the account record when it
 * unlocks online). Keys typed while the new page is still loading go nowhere, so it tries again.
 */
export async function unlockByTyping(program: XProgram, password: string, attempts = 6): Promise<void> {
  const main = await waitFor("the main window", () => shownWindow(program, "Corvanith"), 10_000);
  const before = program.service.log.count("GET /api/me");
  for (let attempt = 0; attempt < attempts; attempt++) {
    await xdotool(program, "windowactivate", "--sync", main).catch(() => undefined);
    await xdotool(program, "key", "--clearmodifiers", "ctrl+a");
    await xdotool(program, "type", "--delay", "15", "--", password);
    await xdotool(program, "key", "Return");
    const unlocked = await waitFor(
      "the unlock to reach the service",
      async () => (program.service.log.count("GET /api/me") > before ? true : undefined),
      5_000,
    ).catch(() => false);
    if (unlocked) return;
  }
  throw new Error("typing the master password into the main window did not unlock it");
}

/**
 * Opens the quick window (its global shortcut, else the tray's entry), types `query`, presses Enter
 * and waits for `expected` on the clipboard: the quick window answers only from an unlocked core.
 */
export async function copyFromQuick(program: XProgram, query: string, expected: string): Promise<void> {
  await xdotool(program, "key", "--clearmodifiers", "ctrl+shift+space").catch(() => undefined);
  const shown = await waitFor("the quick window", () => shownWindow(program, "Corvanith quick search"), 5_000).catch(() => undefined);
  if (!shown) {
    console.log("the global shortcut did not open the quick window under this X server; opened from the tray");
    await chooseTrayEntry(program.pid, "Quick search");
    await waitFor("the quick window", () => shownWindow(program, "Corvanith quick search"), 10_000);
  }
  // The quick page was loaded again with the new process; its field takes the focus when shown.
  await sleep(300);
  await xdotool(program, "type", "--delay", "15", "--", query);
  await sleep(500);
  await xdotool(program, "key", "Return");
  await waitFor("the password on the clipboard", async () => ((await readClipboard()) === expected ? true : undefined), 10_000);
}
