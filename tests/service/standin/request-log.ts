// Every request the stand-in received, with its raw body, in arrival order.
import type { IncomingHttpHeaders } from "node:http";

export interface LoggedRequest {
  seq: number;
  at: number;
  method: string;
  // Path with its query, as received.
  url: string;
  // The route's name, or undefined when no route matched.
  route: string | undefined;
  headers: IncomingHttpHeaders;
  body: Uint8Array;
  status: number | "dropped" | "pending";
  error?: string;
}

export class RequestLog {
  readonly entries: LoggedRequest[] = [];

  add(entry: Omit<LoggedRequest, "seq">): LoggedRequest {
    const logged = { seq: this.entries.length + 1, ...entry };
    this.entries.push(logged);
    return logged;
  }

  byRoute(route: string): LoggedRequest[] {
    return this.entries.filter((e) => e.route === route);
  }

  count(route: string): number {
    return this.byRoute(route).length;
  }

  // The route names in arrival order: a compact picture of a scenario.
  routes(): (string | undefined)[] {
    return this.entries.map((e) => e.route);
  }

  clear(): void {
    this.entries.length = 0;
  }
}
