// How a handler's outcome becomes a CoreAnswer. A thrown value lends its `status` only when it is a
// whole number an HTTP status can be, and its `code` only when it is a non-empty text, so a
// DOMException (whose `code` is a number) answers 500 "error".
import type { CoreAnswer, CoreFailure } from "./message";

const LOCKED: CoreFailure = { status: 423, code: "locked" };

function field(thrown: unknown, name: "status" | "code"): unknown {
  if ((typeof thrown !== "object" && typeof thrown !== "function") || thrown === null) return undefined;
  try {
    return (thrown as Record<string, unknown>)[name];
  } catch {
    // A getter that throws lends nothing.
    return undefined;
  }
}

export function failureOf(thrown: unknown): CoreFailure {
  const status = field(thrown, "status");
  const code = field(thrown, "code");
  const usableStatus = typeof status === "number" && Number.isInteger(status) && status >= 100 && status <= 599 ? status : 500;
  if (usableStatus === 423) return { ...LOCKED };
  return { status: usableStatus, code: typeof code === "string" && code !== "" ? code : "error" };
}

export function failed(status: number, code: string): CoreAnswer<never> {
  return { ok: false, error: { status, code } };
}

export function badRequest(): CoreAnswer<never> {
  return failed(400, "bad_request");
}
