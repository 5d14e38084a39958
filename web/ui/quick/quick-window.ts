// The quick window's operations over the page's shell: ask the main window, open an item there,
// hide itself, and hear "quick-open".
import type { JsonValue, Shell } from "../../shell";
import { type AskMain, createAskMain } from "./ask-main";

export interface QuickOpen {
  canType: boolean;
}

export interface QuickWindow {
  ask: AskMain;
  hide(): void;
  openItem(id: string): void;
  onQuickOpen(listener: (open: QuickOpen) => void): () => void;
}

export function quickWindow(shell: Shell): QuickWindow {
  const ask = createAskMain({
    ask: (payload) => shell.emitTo("main", "quick-ask", payload as unknown as JsonValue),
    onAnswer: (listener) => void shell.listen("quick-answer", (event) => listener(event.payload)),
  });
  return {
    ask,
    hide: () => void shell.hideWindow().catch(() => undefined),
    openItem: (id) => void shell.emitTo("main", "open-item", { id }).catch(() => undefined),
    onQuickOpen: (listener) =>
      shell.listen("quick-open", (event) => {
        const payload = event.payload as { canType?: unknown } | null;
        listener({ canType: payload?.canType === true });
      }),
  };
}
