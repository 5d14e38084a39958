// Hands the seam to every screen below the root without threading it through each screen's props.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { CoreCaller, ScreenSeam } from "./core-seam";

export const SeamContext = createContext<ScreenSeam | null>(null);

export function useSeam(): ScreenSeam {
  const seam = useContext(SeamContext);
  if (!seam) throw new Error("a screen was drawn outside DesktopRoot");
  return seam;
}

/** The screens' way into the client core. */
export function useCallCore(): CoreCaller {
  return useSeam().callCore;
}
