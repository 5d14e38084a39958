// A scriptable stand-in for the client core at the screens' `callCore` seam. It records every call,
// answers from scripts (values, functions, failures, calls held open until the test lets them go)
// and, unscripted, keeps a small account model: `status` answers the current state, `lock`,
// `unlock`, `unlockPin` and `signOut` move it; `browse`, `list` and `sync` answer an account with no
// logins (the Passwords tab, the first screen once unlocked, sends them when it opens), and
// `vaultTree` and `units` one with no other vaults (for the Vault tab). Any other
// type answers 400 "bad_request", as the real core does for a type it does not know, so a screen
// calling something unscripted shows up.
import type { CoreStatus } from "./statuses";
import { lockedStatus, signedOutStatus, unlockedStatus } from "./statuses";

export type CoreAnswer = { ok: true; value: unknown } | { ok: false; error: { status: number; code: string } };

/** Who sent a message: a screen of the main page, the quick window's relay, or the adapter itself. */
export type Caller = "main" | "quick" | "adapter";

export interface CoreCall {
  type: string;
  args: Record<string, unknown>;
  from: Caller;
}

/** Thrown by a script to make the call fail with this status and code. */
export class CoreFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(`${status} ${code}`);
  }
}

type Script = (args: Record<string, unknown>, call: CoreCall) => unknown;

/** A call held open: the test answers or fails it when it wants. */
export interface HeldCall {
  /** Resolves once the screen has sent the call. */
  readonly reached: Promise<CoreCall>;
  answer(value?: unknown): void;
  fail(status: number, code: string): void;
}

/** The types the quick window may send; the adapter turns every other into an unknown type. */
const quickTypes = new Set(["status", "list", "item", "copy", "typeIn"]);

export class StandInCore {
  readonly calls: CoreCall[] = [];
  status: CoreStatus;
  private readonly always = new Map<string, Script>();
  private readonly once = new Map<string, Script[]>();

  constructor(status: CoreStatus = unlockedStatus()) {
    this.status = status;
  }

  /** Every later call of `type` answers this value (or what the function answers or throws). */
  answer(type: string, value: unknown): this {
    this.always.set(type, typeof value === "function" ? (value as Script) : () => value);
    return this;
  }

  /** The next call of `type` answers this value; later ones fall back to the other scripts. */
  answerOnce(type: string, value: unknown): this {
    return this.queue(type, typeof value === "function" ? (value as Script) : () => value);
  }

  /** Every later call of `type` fails with this status and code. */
  fail(type: string, status: number, code: string): this {
    return this.answer(type, () => {
      throw new CoreFailure(status, code);
    });
  }

  failOnce(type: string, status: number, code: string): this {
    return this.queue(type, () => {
      throw new CoreFailure(status, code);
    });
  }

  /** The next call of `type` waits until the test answers or fails it. */
  hold(type: string): HeldCall {
    let reach!: (call: CoreCall) => void;
    let settle!: (outcome: () => unknown) => void;
    const reached = new Promise<CoreCall>((resolve) => (reach = resolve));
    const outcome = new Promise<() => unknown>((resolve) => (settle = resolve));
    this.queue(type, async (_args, call) => {
      reach(call);
      return (await outcome)();
    });
    return {
      reached,
      answer: (value?: unknown) => settle(() => value),
      fail: (status, code) =>
        settle(() => {
          throw new CoreFailure(status, code);
        }),
    };
  }

  /** The calls of one type, in order. */
  callsOf(type: string): CoreCall[] {
    return this.calls.filter((call) => call.type === type);
  }

  /** Answers one message as the core's `handle` would: never throws. */
  async handle(type: string, args: Record<string, unknown>, from: Caller): Promise<CoreAnswer> {
    const call: CoreCall = { type, args, from };
    this.calls.push(call);
    try {
      if (from === "quick" && !quickTypes.has(type)) throw new CoreFailure(400, "bad_request");
      const script = this.once.get(type)?.shift() ?? this.always.get(type);
      const value = script ? await script(args, call) : this.model(type);
      return { ok: true, value: value === undefined ? null : value };
    } catch (error) {
      if (error instanceof CoreFailure) return { ok: false, error: { status: error.status, code: error.code } };
      return { ok: false, error: { status: 500, code: "error" } };
    }
  }

  private queue(type: string, script: Script): this {
    const list = this.once.get(type) ?? [];
    list.push(script);
    this.once.set(type, list);
    return this;
  }

  private model(type: string): unknown {
    switch (type) {
      case "status":
        return this.status;
      case "lock":
        if (this.status.state === "unlocked") this.status = lockedStatus({ email: this.status.email });
        return this.status;
      case "unlock":
      case "unlockPin":
        if (this.status.state !== "locked") throw new CoreFailure(401, "signed_out");
        this.status = unlockedStatus({ email: this.status.email });
        return this.status;
      case "signOut":
        this.status = signedOutStatus({ server: this.status.server });
        return this.status;
      case "browse":
        return { canDocuments: this.status.canDocuments, homeVaultId: null, folders: [], items: [], online: true };
      case "list":
        return { matches: [], items: [], online: true };
      case "sync":
        return this.status;
      case "vaultTree":
        return { vaults: [], folders: [], items: [], online: true };
      case "units":
        return [];
      default:
        throw new CoreFailure(400, "bad_request");
    }
  }
}
