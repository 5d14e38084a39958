// Per-route fault injection. A fault is set on a route name ("POST /api/token/nonce") and applies
// to the next `times` matching requests (every one when `times` is absent).
export type Fault =
  | { kind: "status"; status: number; json?: unknown; html?: string }
  | { kind: "html200"; html: string }
  | { kind: "delay"; ms: number }
  | { kind: "hang" }
  | { kind: "drop" };

interface Armed {
  fault: Fault;
  left: number;
}

export interface Hang {
  // Lets every request held by this fault go on to be answered normally.
  release(): void;
  // How many requests are being held now.
  readonly held: number;
  // Resolves once at least `count` requests are being held.
  waitHeld(count?: number): Promise<void>;
}

export class Faults {
  private readonly armed = new Map<string, Armed>();
  private readonly hangs = new Map<string, HangGate>();

  constructor(private readonly knownRoutes: () => ReadonlySet<string>) {}

  set(route: string, fault: Fault, times = Number.POSITIVE_INFINITY): void {
    if (!this.knownRoutes().has(route)) throw new Error(`no route named ${route}`);
    this.armed.set(route, { fault, left: times });
  }

  // Holds matching requests until release(); answers the gate to release them.
  hang(route: string, times = Number.POSITIVE_INFINITY): Hang {
    const gate = new HangGate();
    this.set(route, { kind: "hang" }, times);
    this.hangs.set(route, gate);
    return gate;
  }

  clear(route?: string): void {
    const names = route === undefined ? [...this.armed.keys()] : [route];
    for (const name of names) {
      this.armed.delete(name);
      this.hangs.get(name)?.release();
      this.hangs.delete(name);
    }
  }

  // The fault for this request, counted as used; undefined when none is armed.
  take(route: string): { fault: Fault; gate?: HangGate } | undefined {
    const armed = this.armed.get(route);
    if (!armed) return undefined;
    armed.left -= 1;
    const gate = this.hangs.get(route);
    if (armed.left <= 0) {
      this.armed.delete(route);
      this.hangs.delete(route);
    }
    return gate ? { fault: armed.fault, gate } : { fault: armed.fault };
  }

  releaseAll(): void {
    for (const gate of this.hangs.values()) gate.release();
  }
}

export class HangGate implements Hang {
  private waiters: (() => void)[] = [];
  private heldWatchers: { count: number; resolve: () => void }[] = [];
  private released = false;
  held = 0;

  hold(): Promise<void> {
    if (this.released) return Promise.resolve();
    this.held += 1;
    this.heldWatchers = this.heldWatchers.filter((w) => {
      if (this.held >= w.count) w.resolve();
      return this.held < w.count;
    });
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  release(): void {
    this.released = true;
    this.held = 0;
    for (const wake of this.waiters.splice(0)) wake();
  }

  waitHeld(count = 1): Promise<void> {
    if (this.held >= count) return Promise.resolve();
    return new Promise((resolve) => this.heldWatchers.push({ count, resolve }));
  }
}
