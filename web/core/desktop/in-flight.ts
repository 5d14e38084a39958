// Counts the work the main page has under way on the core's behalf (core calls, shell commands,
// requests to the service, transactions of the encrypted cache), so that the page can wait until
// nothing is left that could still write before its web process is replaced.

export interface InFlight {
  /** Runs `work` and counts it until it settles; answers what it answers. */
  track<T>(work: () => Promise<T>): Promise<T>;
  /** How many tracked works have not settled yet. */
  count(): number;
  /**
   * Settles true once nothing is under way and nothing starts over `quietMs` after that, or false
   * when `limitMs` passed first (the work is then still under way).
   */
  quiet(quietMs: number, limitMs: number): Promise<boolean>;
}

export interface InFlightTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
  now(): number;
}

const realTimers: InFlightTimers = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (timer) => globalThis.clearTimeout(timer as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export function createInFlight(timers: InFlightTimers = realTimers): InFlight {
  let under = 0;
  const watchers = new Set<() => void>();
  const changed = () => {
    for (const watcher of [...watchers]) watcher();
  };

  return {
    async track<T>(work: () => Promise<T>): Promise<T> {
      under++;
      changed();
      try {
        return await work();
      } finally {
        under--;
        changed();
      }
    },
    count: () => under,
    quiet(quietMs, limitMs) {
      const end = timers.now() + limitMs;
      return new Promise<boolean>((resolve) => {
        let timer: unknown;
        const finish = (answer: boolean) => {
          watchers.delete(arm);
          timers.clearTimeout(timer);
          resolve(answer);
        };
        // (Re)starts the wait: a quiet spell when nothing is under way, else a wait for the next
        // change; either way no later than the limit. Every start or end of a work calls it again.
        function arm(): void {
          timers.clearTimeout(timer);
          const left = end - timers.now();
          if (left <= 0) return finish(false);
          if (under > 0) {
            timer = timers.setTimeout(() => finish(false), left);
            return;
          }
          // Any change before it fires calls this again, which clears it: firing means quiet.
          timer = timers.setTimeout(() => finish(quietMs <= left), Math.min(quietMs, left));
        }
        watchers.add(arm);
        arm();
      });
    },
  };
}
