// Passes that run one at a time, for requests that may come at any moment. A request made while a
// pass runs makes it go round once more, and every request it served gets the same answer. Requests
// made during that last round wait for a run of their own after it: a run never goes round more
// than twice, so callers that keep asking cannot keep an earlier caller (and whatever its callback
// keeps alive) waiting for as long as they go on.

/** One run: its passes add to one answer. */
export interface PassRun<T> {
  pass(): Promise<void>;
  answer(): T;
}

export function passesInTurn<T>(newRun: () => PassRun<T>): () => Promise<T> {
  let running: Promise<T> | undefined;
  let again = false;
  let lastRound = false;
  let following: Promise<T> | undefined;

  const request = (): Promise<T> => {
    if (running && !lastRound) {
      again = true;
      return running;
    }
    if (running) {
      following ??= running
        .then(
          () => undefined,
          () => undefined,
        )
        .then(() => {
          following = undefined;
          return request();
        });
      return following;
    }
    const run = newRun();
    running = (async () => {
      try {
        again = false;
        await run.pass();
        if (again) {
          lastRound = true;
          await run.pass();
        }
        return run.answer();
      } finally {
        running = undefined;
        again = false;
        lastRound = false;
      }
    })();
    return running;
  };
  return request;
}
