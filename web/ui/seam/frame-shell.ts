// The frame's window operations over the page's shell.
import type { BridgeEvent, Shell } from "../../shell";
import type { FrameShell } from "./core-seam";

export function frameShell(shell: Shell): FrameShell {
  return {
    onOpenItem: (handler) => shell.listen("open-item", (event: BridgeEvent) => handler(event.payload)),
    showWindow: () => shell.showWindow(),
    focusWindow: () => shell.focusWindow(),
  };
}
