// The status line of a detail pane: `said`, `setSaid` and `copied` for the screens inside it.
import { useCallback, useMemo, useState } from "preact/hooks";
import type { DetailProps } from "./screen-props";

export function copiedSentence(clearsIn: number, label: string): string {
  return `${label} copied. It is cleared in ${clearsIn} seconds.`;
}

export function useSaid(): DetailProps {
  const [said, setSaid] = useState<string | null>(null);
  const copied = useCallback((answer: { clearsIn: number }, label: string) => setSaid(copiedSentence(answer.clearsIn, label)), []);
  return useMemo(() => ({ said, setSaid, copied }), [said, copied]);
}
