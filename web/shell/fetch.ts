// The pages' fetch through the shell (libcurl on the native side): same call shape as the
// browser's fetch and a standard Response back. The shell checks the address against the fetch
// scope before anything is sent and again on every redirect; cookies are sent and kept only for
// credentials "include". A failed exchange (no connection, a time-out, a refused address)
// rejects with TypeError, as a browser's fetch does, which the request layer reads as offline.
import { type JsonValue, Shell, ShellError, shell as pageShell } from "./bridge";

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  redirected: boolean;
  headers: [string, string][];
}

const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

function isResponseHead(value: unknown): value is ResponseHead {
  if (typeof value !== "object" || value === null) return false;
  const head = value as Record<string, unknown>;
  return (
    typeof head.status === "number" &&
    typeof head.statusText === "string" &&
    typeof head.url === "string" &&
    typeof head.redirected === "boolean" &&
    Array.isArray(head.headers)
  );
}

function ridOf(value: unknown): number {
  const rid = (value as { rid?: unknown } | null)?.rid;
  if (typeof rid !== "number") throw new TypeError("fetch failed");
  return rid;
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

function networkError(error: unknown): TypeError {
  return new TypeError(error instanceof ShellError ? `fetch failed: ${error.message}` : "fetch failed");
}

function headersOf(list: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of list) {
    try {
      headers.append(name, value);
    } catch {
      // A header the page's Headers cannot hold is left out, as a browser would.
    }
  }
  return headers;
}

function responseOf(head: ResponseHead, body: Uint8Array | null): Response {
  if (head.status < 200 || head.status > 599) throw new TypeError("fetch failed: unexpected status");
  const statusText = /^[\t\x20-\x7e\x80-\xff]*$/.test(head.statusText) ? head.statusText : "";
  const response = new Response(body as Uint8Array<ArrayBuffer> | null, { status: head.status, statusText, headers: headersOf(head.headers) });
  Object.defineProperty(response, "url", { value: head.url });
  Object.defineProperty(response, "redirected", { value: head.redirected });
  return response;
}

// A fetch over the given shell.
export function createShellFetch(shell: Shell) {
  return async function shellFetch(input: string | URL | Request, init?: RequestInit): Promise<Response> {
    const request = new Request(input, init);
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
    if (signal?.aborted) throw abortError(signal);
    const body = request.body === null ? undefined : new Uint8Array(await request.arrayBuffer());

    let rid: number;
    try {
      rid = ridOf(
        await shell.invoke("http_fetch", {
          url: request.url,
          method: request.method,
          headers: [...request.headers] as JsonValue,
          credentials: request.credentials,
        }),
      );
    } catch (error) {
      throw networkError(error);
    }

    const exchange = (async () => {
      let headValue: unknown;
      try {
        headValue =
          body === undefined
            ? await shell.invoke("http_fetch_send", { rid })
            : await shell.invokeRaw("http_fetch_send", body, { "x-rid": String(rid) });
      } catch (error) {
        throw networkError(error);
      }
      if (!isResponseHead(headValue)) throw new TypeError("fetch failed");
      if (nullBodyStatuses.has(headValue.status) || request.method === "HEAD") {
        await shell.invoke("http_fetch_cancel_body", { rid }).catch(() => undefined);
        return responseOf(headValue, null);
      }
      let bytes: Uint8Array;
      try {
        const read = await shell.invoke<JsonValue | Uint8Array>("http_fetch_read_body", { rid });
        if (!(read instanceof Uint8Array)) throw new TypeError("fetch failed");
        bytes = read;
      } catch (error) {
        throw networkError(error);
      }
      return responseOf(headValue, bytes);
    })();

    if (!signal) return exchange;
    return new Promise<Response>((resolve, reject) => {
      const onAbort = () => {
        void shell.invoke("http_fetch_cancel", { rid }).catch(() => undefined);
        reject(abortError(signal));
      };
      signal.addEventListener("abort", onAbort, { once: true });
      exchange.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
    });
  };
}

// The app's fetch, over this window's shell bridge.
export const shellFetch = createShellFetch(pageShell);
