// Waiting for a phone to approve a sign-in or an unlock. While a request is waited for, a poll is
// sent every 2 s; the polls are not chained, so an answer may arrive after its wait already ended
// (cancelled, answered, or the screen gone) — such late answers are dropped by their generation.
import { useEffect, useRef, useState } from "preact/hooks";
import { type CoreStatus, useCallCore } from "../seam";

export const phonePollMs = 2000;

/** A request being waited for; the sign-in's carries the number to pick on the phone. */
export interface PhoneWait {
  number?: unknown;
}

export interface PhonePollOptions {
  /** The message type of the poll. */
  poll: string;
  /** The wait to begin with (a request already open when the screen is shown). */
  initial: PhoneWait | null;
  denied: string;
  timedOut: string;
  onApproved(st: CoreStatus): void;
}

interface PollAnswer {
  status?: unknown;
  state?: CoreStatus;
}

export function usePhonePoll({ poll, initial, denied, timedOut, onApproved }: PhonePollOptions) {
  const callCore = useCallCore();
  const [waiting, setWaiting] = useState<PhoneWait | null>(initial);
  const [problem, setProblem] = useState<string | null>(null);
  // Bumped whenever a wait begins or ends, and on unmount, so an answer of an older wait is ignored.
  const generation = useRef(0);
  const latest = useRef({ callCore, onApproved, denied, timedOut });
  latest.current = { callCore, onApproved, denied, timedOut };

  const begin = (wait: PhoneWait) => {
    generation.current += 1;
    setWaiting(wait);
  };
  const stop = () => {
    generation.current += 1;
    setWaiting(null);
  };

  useEffect(() => {
    if (!waiting) return undefined;
    const mine = generation.current;
    const current = () => generation.current === mine;
    const timer = setInterval(() => {
      latest.current.callCore<PollAnswer>(poll).then(
        (answer) => {
          if (!current()) return;
          if (answer.status === "pending") return;
          stop();
          if (answer.status === "approved" && answer.state) latest.current.onApproved(answer.state);
          else setProblem(answer.status === "denied" ? latest.current.denied : latest.current.timedOut);
        },
        () => {
          if (current()) stop();
        },
      );
    }, phonePollMs);
    return () => {
      clearInterval(timer);
      generation.current += 1;
    };
  }, [waiting, poll]);

  return { waiting, begin, stop, problem, setProblem };
}
