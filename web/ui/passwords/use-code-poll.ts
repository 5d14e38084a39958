// The live one-time code of an item: read at once and then every second while shown, outside
// `run`, so a failed read is silent and the last code stays.
import { useEffect, useState } from "preact/hooks";
import { useCallCore } from "../seam";
import type { CodeAnswer } from "./types";

const CODE_EVERY_MS = 1000;

export function useCodePoll(id: string, active: boolean): CodeAnswer | null {
  const callCore = useCallCore();
  const [code, setCode] = useState<CodeAnswer | null>(null);
  useEffect(() => {
    if (!active) return;
    let live = true;
    const refresh = () =>
      callCore<CodeAnswer>("code", { id }).then(
        (answer) => live && setCode(answer),
        () => undefined,
      );
    void refresh();
    const timer = setInterval(refresh, CODE_EVERY_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [active, id]);
  return code;
}
