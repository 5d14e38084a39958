import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ACT_WAIT_MS, ANSWER_WAIT_MS, type QuickPort, createAskMain } from "./ask-main";

function fakePort(emit: QuickPort["ask"] = async () => undefined) {
  const sent: { id: number; msg: Record<string, unknown> }[] = [];
  let answer: (payload: unknown) => void = () => undefined;
  const port: QuickPort = {
    ask: (payload) => {
      sent.push(payload);
      return emit(payload);
    },
    onAnswer: (listener) => {
      answer = listener;
    },
  };
  return { port, sent, answer: (payload: unknown) => answer(payload) };
}

const failure = (error: unknown): { message: string; status: number; code: string } => ({ message: (error as Error).message, status: (error as { status: number }).status, code: (error as { code: string }).code });

describe("askMain", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("numbers requests from 1 and gives the matching answer's value", async () => {
    const main = fakePort();
    const ask = createAskMain(main.port);
    const first = ask("status");
    const second = ask("list", { query: "ba" });
    expect(main.sent).toEqual([
      { id: 1, msg: { type: "status" } },
      { id: 2, msg: { type: "list", query: "ba" } },
    ]);
    main.answer({ id: 2, r: { ok: true, value: "two" } });
    main.answer({ id: 99, r: { ok: true, value: "nobody's" } });
    main.answer({ id: 1, r: { ok: true, value: "one" } });
    await expect(first).resolves.toBe("one");
    await expect(second).resolves.toBe("two");
  });

  it("fails with the answer's status and code", async () => {
    const main = fakePort();
    const asked = createAskMain(main.port)("item", { id: "x" }).catch(failure);
    main.answer({ id: 1, r: { ok: false, error: { status: 404, code: "not_found" } } });
    expect(await asked).toEqual({ message: "404 not_found", status: 404, code: "not_found" });
  });

  it("ends a read after 5 s as no_background and drops the late answer", async () => {
    const main = fakePort();
    const ask = createAskMain(main.port);
    const asked = ask("status").catch(failure);
    await vi.advanceTimersByTimeAsync(ANSWER_WAIT_MS - 1);
    main.answer({ id: 99, r: { ok: true, value: 1 } });
    await vi.advanceTimersByTimeAsync(1);
    expect(await asked).toEqual({ message: "no answer", status: 0, code: "no_background" });
    main.answer({ id: 1, r: { ok: true, value: "late" } });
    const next = ask("status");
    main.answer({ id: 2, r: { ok: true, value: "fresh" } });
    await expect(next).resolves.toBe("fresh");
  });

  it.each(["copy", "typeIn"] as const)("lets %s wait for the real answer beyond 5 s, up to 60 s", async (type) => {
    const main = fakePort();
    const ask = createAskMain(main.port);
    const slow = ask(type, { id: "x", field: "password" });
    await vi.advanceTimersByTimeAsync(30_000);
    main.answer({ id: 1, r: { ok: true, value: { typed: true } } });
    await expect(slow).resolves.toEqual({ typed: true });
    const never = ask(type).then(() => failure(null), failure);
    await vi.advanceTimersByTimeAsync(ACT_WAIT_MS);
    expect((await never).code).toBe("no_background");
  });

  it("leaves a failed emit to the timer", async () => {
    const main = fakePort(() => Promise.reject(new Error("refused")));
    const asked = createAskMain(main.port)("list").then(() => failure(null), failure);
    await vi.advanceTimersByTimeAsync(ANSWER_WAIT_MS);
    expect((await asked).code).toBe("no_background");
  });
});
