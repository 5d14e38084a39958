// The code list and its clock: reads `authList`, ticks every second, and reads the list again on
// the tick a valid code runs out. Reads never overlap: a tick that finds one running skips, and an
// action's read asked for meanwhile runs once the current one ends.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import type { AuthListAnswer } from "../../core";
import type { Run } from "../frame";
import { useCallCore, useSeam } from "../seam";
import { needsReload } from "./code-time";

export const TICK_MS = 1000;

export interface CodeList {
  list: AuthListAnswer | undefined;
  answeredAt: number;
  now: number;
  /**
   * Reads the list again (after an action); runs after a read in progress when there is one.
   * A quiet read leaves the problem line alone (it follows a failure whose sentence must stay)
   * and ignores its own failure.
   */
  load: (quiet?: boolean) => Promise<void>;
}

export function useCodeList(run: Run): CodeList {
  const callCore = useCallCore();
  const { now: clock } = useSeam();
  const [list, setList] = useState<AuthListAnswer | undefined>(undefined);
  const [times, setTimes] = useState(() => ({ answeredAt: clock(), now: clock(), tick: 0 }));
  const reading = useRef<Promise<void> | null>(null);
  const again = useRef<{ quiet: boolean } | null>(null);
  const alive = useRef(true);

  const readOnce = useCallback(async (quiet: boolean) => {
    const read = () => callCore<AuthListAnswer>("authList");
    const answer = quiet ? await read().catch(() => undefined) : await run(read);
    if (!alive.current || answer === undefined) return;
    const at = clock();
    setList(answer);
    setTimes((t) => ({ answeredAt: at, now: at, tick: t.tick }));
  }, [run, callCore, clock]);

  const start = useCallback((quiet: boolean): Promise<void> => {
    const current = (async () => {
      try {
        let next: { quiet: boolean } | null = { quiet };
        while (next && alive.current) {
          again.current = null;
          await readOnce(next.quiet);
          next = again.current;
        }
      } finally {
        reading.current = null;
      }
    })();
    reading.current = current;
    return current;
  }, [readOnce]);

  const load = useCallback(
    (quiet = false): Promise<void> => {
      if (reading.current) {
        again.current = { quiet: quiet && (again.current?.quiet ?? true) };
        return reading.current.then(() => undefined);
      }
      return start(quiet);
    },
    [start],
  );

  useEffect(() => {
    alive.current = true;
    void start(false);
    const timer = setInterval(() => setTimes((t) => ({ ...t, now: clock(), tick: t.tick + 1 })), TICK_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [start, clock]);

  // Only a clock tick may start a read here, so an answer that is already out of time cannot
  // start a read of its own in a loop.
  const latest = useRef({ list, times });
  latest.current = { list, times };
  useEffect(() => {
    const { list: shown, times: at } = latest.current;
    if (at.tick === 0 || reading.current || !shown) return; // a read is running: this tick skips
    if (needsReload(shown.rows, at.answeredAt, at.now)) void start(false);
  }, [times.tick, start]);

  return { list, answeredAt: times.answeredAt, now: times.now, load };
}
