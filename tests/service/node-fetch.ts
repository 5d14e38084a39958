// A fetch for tests that treats cookies the way the shell's HTTP fetch does: with credentials
// "include" the service's cookies are stored and sent back; with "omit" or "same-origin" (the
// pages' origin is never the service's) neither. Pages cannot set a cookie header themselves.
import type { FetchAnswer, FetchFn, FetchRequest } from "../../web/service";

interface StoredCookie {
  value: string;
  path: string;
}

export class CookieJar {
  private readonly byOrigin = new Map<string, Map<string, StoredCookie>>();

  store(origin: string, setCookie: string): void {
    const [pair = "", ...attributes] = setCookie.split(";");
    const eq = pair.indexOf("=");
    if (eq <= 0) return;
    const name = pair.slice(0, eq).trim();
    const value = pair.slice(eq + 1).trim();
    let path = "/";
    let remove = false;
    for (const attribute of attributes) {
      const [key = "", val = ""] = attribute.split("=").map((s) => s.trim());
      if (key.toLowerCase() === "path" && val.startsWith("/")) path = val;
      if (key.toLowerCase() === "max-age" && Number(val) <= 0) remove = true;
      if (key.toLowerCase() === "expires" && Date.parse(val) <= Date.now()) remove = true;
    }
    const cookies = this.byOrigin.get(origin) ?? new Map<string, StoredCookie>();
    if (remove) cookies.delete(name);
    else cookies.set(name, { value, path });
    this.byOrigin.set(origin, cookies);
  }

  header(url: URL): string | undefined {
    const cookies = this.byOrigin.get(url.origin);
    if (!cookies) return undefined;
    const matching = [...cookies].filter(([, c]) => url.pathname === c.path || url.pathname.startsWith(c.path.endsWith("/") ? c.path : `${c.path}/`));
    return matching.length === 0 ? undefined : matching.map(([name, c]) => `${name}=${c.value}`).join("; ");
  }

  names(origin: string): string[] {
    return [...(this.byOrigin.get(origin)?.keys() ?? [])];
  }

  clear(): void {
    this.byOrigin.clear();
  }
}

export interface TestFetch extends FetchFn {
  jar: CookieJar;
  // How many requests went out, by credentials mode.
  calls: FetchRequest[];
}

export function createTestFetch(jar = new CookieJar()): TestFetch {
  const calls: FetchRequest[] = [];
  const fetchFn = async (url: string, request: FetchRequest): Promise<FetchAnswer> => {
    calls.push(request);
    const target = new URL(url);
    const headers = new Headers();
    for (const [name, value] of Object.entries(request.headers)) {
      if (name.toLowerCase() === "cookie") throw new TypeError("a page cannot set the cookie header");
      headers.set(name, value);
    }
    const include = request.credentials === "include";
    const cookie = include ? jar.header(target) : undefined;
    if (cookie !== undefined) headers.set("cookie", cookie);
    const answer = await fetch(url, {
      method: request.method,
      headers,
      ...(request.body === undefined
        ? {}
        : { body: typeof request.body === "string" ? request.body : Buffer.from(request.body) }),
      redirect: "manual",
    });
    if (include) for (const line of answer.headers.getSetCookie()) jar.store(target.origin, line);
    return answer;
  };
  return Object.assign(fetchFn, { jar, calls });
}
