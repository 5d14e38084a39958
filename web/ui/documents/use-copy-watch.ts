// The one copy a documents view watches: a copy open in the default program or a saved download.
// Its size and last-write time are asked every 2.5 s and compared with the first answer; a
// difference reports the copy as changed and ends the watch, a failed answer ends it silently.
import { useCallback, useEffect, useRef } from "preact/hooks";
import { useCallCore } from "../seam";

export const WATCH_EVERY_MS = 2500;

/** An edited copy the view may ask about: a copy the core tracks, or a download it saved. */
export interface EditedCopy {
  id: string;
  name: string;
  path: string;
  /** A download stays in the Downloads folder whatever the answer, so it offers no discarding. */
  kind: "copy" | "download";
}

interface FileState {
  size: number;
  mtime: number;
}

export interface CopyWatch {
  /** Watches this copy instead of any other. */
  watch(copy: EditedCopy): void;
  /** Whether a copy is watched (or its first answer is awaited). */
  watching(): boolean;
}

export function useCopyWatch(onChanged: (copy: EditedCopy) => void): CopyWatch {
  const callCore = useCallCore();
  const changed = useRef(onChanged);
  changed.current = onChanged;
  const state = useRef<{ generation: number; timer: ReturnType<typeof setTimeout> | undefined; copy: EditedCopy | null }>({
    generation: 0,
    timer: undefined,
    copy: null,
  });

  const mounted = useRef(true);
  const stop = useCallback(() => {
    const s = state.current;
    s.generation += 1;
    clearTimeout(s.timer);
    s.copy = null;
  }, []);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      stop();
    };
  }, [stop]);

  const watch = useCallback(
    (copy: EditedCopy) => {
      stop();
      if (!mounted.current) return;
      const s = state.current;
      const generation = s.generation;
      const current = () => s.generation === generation;
      const stat = () => callCore<FileState>("docStat", { path: copy.path });
      s.copy = copy;
      const next = (base: FileState) => {
        s.timer = setTimeout(() => {
          stat().then(
            (now) => {
              if (!current()) return;
              if (now.size === base.size && now.mtime === base.mtime) return next(base);
              stop();
              changed.current(copy);
            },
            () => current() && stop(),
          );
        }, WATCH_EVERY_MS);
      };
      stat().then(
        (base) => current() && next(base),
        () => current() && stop(),
      );
    },
    [callCore, stop],
  );

  return { watch, watching: useCallback(() => state.current.copy !== null, []) };
}
