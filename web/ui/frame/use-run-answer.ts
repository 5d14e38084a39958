// What a screen reads once through `run` when it appears and again when `key` changes; null until
// it answers (or when it failed: the problem line says why). A late answer for an older key is dropped.
import { useEffect, useState } from "preact/hooks";
import type { Run } from "./run";

export function useRunAnswer<T>(run: Run, ask: () => Promise<T>, key: unknown): T | null {
  const [answer, setAnswer] = useState<T | null>(null);
  useEffect(() => {
    let live = true;
    void run(ask).then((value) => {
      if (live && value !== undefined) setAnswer(value);
    });
    return () => {
      live = false;
    };
  }, [key]);
  return answer;
}
