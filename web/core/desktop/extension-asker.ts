// Approving a browser extension's key: the main window is shown and focused, then the page's
// registered asker puts the question to the user. Without an asker nothing is approved.
import type { ExtensionKeyQuestion } from "../options";
import type { ApproveExtensionKey } from "./desktop-platform";

export interface ShownWindow {
  showWindow(): Promise<void>;
  focusWindow(): Promise<void>;
}

export function createExtensionApproval(window: ShownWindow) {
  let asker: ApproveExtensionKey | undefined;
  const approve: ApproveExtensionKey = async (question: ExtensionKeyQuestion) => {
    const ask = asker;
    if (!ask) return false;
    await window.showWindow().catch(() => undefined);
    await window.focusWindow().catch(() => undefined);
    try {
      return (await ask(question)) === true;
    } catch {
      return false;
    }
  };
  return {
    approve,
    /** Registers the page's asker; answers the operation that removes it again. */
    setAsker(next: ApproveExtensionKey): () => void {
      asker = next;
      return () => {
        if (asker === next) asker = undefined;
      };
    },
  };
}
