// The events that reach the main window: the tray menu's Lock, the browser extension's unlock
// request and the quick window's requests. Registered once, before the first background tick.
import type { CoreAnswer } from "../message";
import { quickFilter, quickItemView } from "./quick-filter";

/** The bridge's deadline for an answer to the browser extension; ours must come before it. */
export const NATIVE_ANSWER_DEADLINE_MS = 9_000;

export interface DesktopEvents {
  listen(event: "tray-lock" | "native-ask" | "quick-ask", handler: (event: { payload: unknown }) => void): () => void;
  emitTo(target: "quick", event: "quick-answer", payload: never): Promise<void>;
}

export interface HandledCore {
  handle(message: unknown): Promise<CoreAnswer>;
  lock?: () => Promise<unknown>;
  unlockForExtension?: (request: unknown) => Promise<unknown>;
}

export interface WindowHandlerDeps {
  core: HandledCore;
  events: DesktopEvents;
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  settle: () => Promise<void>;
  lockChanged: () => void;
  nativeDeadlineMs?: number;
}

const LOCKED = { ok: false, error: "locked" } as const;

// The extension's answer, or "locked" when the core fails, throws or has not answered in time.
function extensionAnswer(core: HandledCore, msg: unknown, deadlineMs: number): Promise<unknown> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(LOCKED), deadlineMs);
    const done = (answer: unknown) => {
      clearTimeout(timer);
      resolve(answer);
    };
    try {
      if (!core.unlockForExtension) throw new Error("no extension unlock");
      core.unlockForExtension(msg).then(done, () => done(LOCKED));
    } catch {
      done(LOCKED);
    }
  });
}

async function quickAnswer(core: HandledCore, msg: unknown): Promise<CoreAnswer> {
  const filtered = quickFilter(msg) as { type: string };
  const answer = await core.handle(filtered);
  if (answer.ok && filtered.type === "item") return { ok: true, value: quickItemView(answer.value) };
  return answer;
}

export function registerWindowHandlers(deps: WindowHandlerDeps): void {
  const { core, events } = deps;
  const deadline = deps.nativeDeadlineMs ?? NATIVE_ANSWER_DEADLINE_MS;

  events.listen("tray-lock", () => {
    void (async () => {
      try {
        await (core.lock ? core.lock() : core.handle({ type: "lock" }));
      } catch {
        // Locking from the tray goes on to render whatever state the core is in.
      }
      try {
        await deps.settle();
      } catch {
        // A failed reading leaves the remembered one.
      }
      deps.lockChanged();
    })();
  });

  events.listen("native-ask", ({ payload }) => {
    const { id, msg } = (payload ?? {}) as { id?: unknown; msg?: unknown };
    void extensionAnswer(core, msg, deadline).then((answer) => {
      const args: Record<string, unknown> = { answer };
      if (id !== undefined) args.id = id;
      // The pipe connection is gone when this fails; there is nobody left to tell.
      deps.invoke("native_answer", args).catch(() => undefined);
    });
  });

  events.listen("quick-ask", ({ payload }) => {
    const { id, msg } = (payload ?? {}) as { id?: unknown; msg?: unknown };
    void quickAnswer(core, msg).then((r) => events.emitTo("quick", "quick-answer", { id, r } as never).catch(() => undefined));
  });
}
