import { describe, expect, it } from "vitest";
import { coreCallError, type CoreStatus } from "../seam";
import { createRun } from "./run";

const lockedStatus = { state: "locked", email: "a@example.com" } as unknown as CoreStatus;

/** A run over recording hooks; `status` answers `statusAnswer` or fails when it is an Error. */
function harness(statusAnswer: CoreStatus | Error = lockedStatus) {
  const log: string[] = [];
  let busy = 0;
  const hooks = {
    callCore: async <T,>(type: string): Promise<T> => {
      log.push(`core ${type}`);
      if (statusAnswer instanceof Error) throw statusAnswer;
      return statusAnswer as T;
    },
    countBusy: (change: 1 | -1) => {
      busy += change;
      log.push(`busy ${busy}`);
    },
    setProblem: (sentence: string | null) => log.push(`problem ${sentence}`),
    setStatus: (st: CoreStatus | null) => log.push(`status ${st ? st.state : "none"}`),
  };
  return { run: createRun(hooks), log, busy: () => busy };
}

const fail = (error: unknown) => () => Promise.reject(error);

type Case = [name: string, action: () => Promise<unknown>, result: unknown, log: unknown[]];

describe("run", () => {
  it.each<Case>([
    ["a success returns the result", () => Promise.resolve(42), 42, ["problem null", "busy 1", "busy 0"]],
    [
      "a failure shows its sentence and returns nothing",
      fail(coreCallError(401, "bad_password")),
      undefined,
      ["problem null", "busy 1", "problem That password does not open your vault.", "busy 0"],
    ],
    [
      "a failure without a code shows the fallback",
      fail(new Error("boom")),
      undefined,
      ["problem null", "busy 1", "problem Something went wrong. Please try again.", "busy 0"],
    ],
    [
      "a thrown non-error is caught too",
      fail(undefined),
      undefined,
      ["problem null", "busy 1", "problem Something went wrong. Please try again.", "busy 0"],
    ],
    ...(["locked", "revoked", "expired", "signed_out"] as const).map(
      (code) =>
        <Case>[
          `"${code}" reads the status again before busy ends`,
          fail(coreCallError(code === "locked" ? 423 : 401, code)),
          undefined,
          ["problem null", "busy 1", expect.stringMatching(/^problem [A-Z]/), "core status", "status locked", "busy 0"],
        ],
    ),
    [
      "a near-miss code is not a session code",
      fail(coreCallError(423, "Locked")),
      undefined,
      ["problem null", "busy 1", "problem Something went wrong. Please try again.", "busy 0"],
    ],
  ])("%s", async (_name, action, result, log) => {
    const h = harness();
    await expect(h.run(action)).resolves.toBe(result);
    expect(h.log).toEqual(log);
  });

  it("leaves no status when the re-read fails too, and still never throws", async () => {
    const h = harness(coreCallError(0, "offline"));
    await expect(h.run(fail(coreCallError(401, "expired")))).resolves.toBeUndefined();
    expect(h.log).toEqual([
      "problem null",
      "busy 1",
      "problem Corvanith signed out on this computer. Sign in again.",
      "core status",
      "status none",
      "busy 0",
    ]);
  });

  it("is busy while the action runs", async () => {
    const h = harness();
    let seen = -1;
    await h.run(async () => {
      seen = h.busy();
    });
    expect(seen).toBe(1);
    expect(h.busy()).toBe(0);
  });

  it("stays busy while another action still runs after the first ended", async () => {
    const h = harness();
    let finishLong!: () => void;
    const long = h.run(() => new Promise<void>((resolve) => (finishLong = resolve)));
    await h.run(() => Promise.resolve());
    expect(h.busy()).toBe(1);
    finishLong();
    await long;
    expect(h.busy()).toBe(0);
  });
});
