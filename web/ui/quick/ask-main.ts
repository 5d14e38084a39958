// The quick window's way to the core: it asks the main window ("quick-ask") and waits for the
// matching "quick-answer". Each request carries its own id; a late answer is dropped.
import { type CoreCallError, coreCallError } from "../seam";

/** The core's answer as the main window sends it back. */
export type QuickAnswerResult = { ok: true; value: unknown } | { ok: false; error: { status: number; code: string } };

/** The types the main window carries out for the quick window. */
export type QuickType = "status" | "list" | "item" | "copy" | "typeIn";

/** Reads wait this long for the main window. */
export const ANSWER_WAIT_MS = 5_000;
/** Copy and typing are carried out by the main window anyway, so they wait for the real answer:
 * giving up early would invite a retry that types the value twice. */
export const ACT_WAIT_MS = 60_000;

export function answerWaitOf(type: QuickType): number {
  return type === "copy" || type === "typeIn" ? ACT_WAIT_MS : ANSWER_WAIT_MS;
}

export interface QuickPort {
  /** Sends "quick-ask" to the main window. */
  ask(payload: { id: number; msg: { type: QuickType } & Record<string, unknown> }): Promise<void>;
  /** Listens for "quick-answer"; called once. */
  onAnswer(listener: (payload: unknown) => void): void;
}

export type AskMain = <T>(type: QuickType, args?: Record<string, unknown>) => Promise<T>;

function noAnswer(): CoreCallError {
  return Object.assign(new Error("no answer"), { status: 0, code: "no_background" });
}

function resultOf(payload: unknown): { id: unknown; r: unknown } | null {
  return typeof payload === "object" && payload !== null ? (payload as { id: unknown; r: unknown }) : null;
}

export function createAskMain(port: QuickPort): AskMain {
  let lastId = 0;
  const waiting = new Map<number, (answer: QuickAnswerResult | null) => void>();

  port.onAnswer((payload) => {
    const answer = resultOf(payload);
    if (!answer || typeof answer.id !== "number") return;
    const finish = waiting.get(answer.id);
    if (!finish) return;
    waiting.delete(answer.id);
    finish(answer.r as QuickAnswerResult);
  });

  return async <T>(type: QuickType, args: Record<string, unknown> = {}): Promise<T> => {
    const id = ++lastId;
    const answer = await new Promise<QuickAnswerResult | null>((resolve) => {
      const timer = setTimeout(() => {
        if (waiting.delete(id)) resolve(null);
      }, answerWaitOf(type));
      waiting.set(id, (result) => {
        clearTimeout(timer);
        resolve(result);
      });
      // A failed emit is left to the timer.
      port.ask({ id, msg: { ...args, type } }).catch(() => undefined);
    });
    if (answer === null) throw noAnswer();
    if (typeof answer !== "object" || answer === null || !("ok" in answer)) throw coreCallError(0, "bad_answer");
    if (!answer.ok) throw coreCallError(answer.error.status, answer.error.code);
    return answer.value as T;
  };
}
