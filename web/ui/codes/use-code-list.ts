// The code list and its clock: reads `authList`, ticks every second, and reads the list again on
// the tick a valid code runs out. Reads never overlap: a tick that finds one running skips, and an
// action's read asked for meanwhile runs once the current one ends. A tick changes no state of the
// tab: it moves the live codes, which only the code lines listen to.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import type { AuthListAnswer } from "../../core";
import type { Run } from "../frame";
import { useCallCore, useSeam } from "../seam";
import { LiveCodes } from "./live-codes";
import { keepUnchanged, type ShownList } from "./shown-list";

export const TICK_MS = 1000;

export interface CodeListState {
  list: ShownList | undefined;
  live: LiveCodes;
  /**
   * Reads the list again (after an action); runs after a read in progress when there is one.
   * A quiet read leaves the problem line alone (it follows a failure whose sentence must stay)
   * and ignores its own failure.
   */
  load: (quiet?: boolean) => Promise<void>;
}

export function useCodeList(run: Run): CodeListState {
  const callCore = useCallCore();
  const { now: clock } = useSeam();
  const [list, setList] = useState<ShownList | undefined>(undefined);
  const [live] = useState(() => new LiveCodes());
  const reading = useRef<Promise<void> | null>(null);
  const again = useRef<{ quiet: boolean } | null>(null);
  const alive = useRef(true);

  const readOnce = useCallback(async (quiet: boolean) => {
    const read = () => callCore<AuthListAnswer>("authList");
    const answer = quiet ? await read().catch(() => undefined) : await run(read);
    if (!alive.current || answer === undefined) return;
    live.show(answer.rows, clock());
    setList((shown) => keepUnchanged(shown, answer));
  }, [run, callCore, clock, live]);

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

  // Only a clock tick may start a read here, so an answer that is already out of time cannot
  // start a read of its own in a loop. A tick that finds a read running skips.
  useEffect(() => {
    alive.current = true;
    void start(false);
    const timer = setInterval(() => {
      if (live.tick(clock()) && !reading.current) void start(false);
    }, TICK_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [start, clock, live]);

  return { list, live, load };
}
