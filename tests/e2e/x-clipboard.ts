// The clipboard as another X client sees it (xclip), not through the program.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

/** The CLIPBOARD selection in one target (UTF8_STRING by default); "" when nobody owns it. */
export async function readClipboard(target = "UTF8_STRING"): Promise<string> {
  try {
    return (await run("xclip", ["-selection", "clipboard", "-o", "-t", target], { timeout: 5_000 })).stdout;
  } catch {
    return "";
  }
}

/** The targets the owner of the CLIPBOARD selection offers. */
export async function clipboardTargets(): Promise<string[]> {
  return (await readClipboard("TARGETS")).split("\n").filter((line) => line !== "");
}
