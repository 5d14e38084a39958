// The main page's root. It builds a new frame whenever the lock state changes behind the screens'
// back, and it receives the quick window's "open-item" requests.
import { useEffect, useState } from "preact/hooks";
import { type ScreenSeam, SeamContext } from "../../seam";
import { AppShell } from "../AppShell";
import type { OpenItemRequest } from "../screen-props";

export function DesktopRoot({ seam }: { seam: ScreenSeam }) {
  const [lockChangeCount, setLockChangeCount] = useState(0);
  const [openItem, setOpenItem] = useState<OpenItemRequest | null>(null);

  useEffect(() => seam.onLockChange(() => setLockChangeCount((count) => count + 1)), [seam]);

  useEffect(
    () =>
      seam.shell.onOpenItem((payload) => {
        const id = typeof payload === "object" && payload !== null ? (payload as { id?: unknown }).id : undefined;
        if (typeof id !== "string" || id === "") return;
        setOpenItem({ id, at: seam.now() });
        // The window may be hidden or behind others; neither step's failure matters.
        void seam.shell
          .showWindow()
          .catch(() => undefined)
          .then(() => seam.shell.focusWindow())
          .catch(() => undefined);
      }),
    [seam],
  );

  return (
    <SeamContext.Provider value={seam}>
      <AppShell key={lockChangeCount} page="desktop" openItem={openItem} />
    </SeamContext.Provider>
  );
}
