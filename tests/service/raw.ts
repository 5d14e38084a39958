// Hand-made requests for tests that must send what no well-behaved client would.
export interface RawAnswer {
  status: number;
  json: unknown;
  headers: Headers;
}

export interface RawRequest {
  json?: unknown;
  body?: string;
  contentType?: string;
  headers?: Record<string, string>;
}

export async function raw(origin: string, method: string, path: string, options: RawRequest = {}): Promise<RawAnswer> {
  const headers = new Headers(options.headers);
  let body: string | undefined = options.body;
  if (options.json !== undefined) {
    body = JSON.stringify(options.json);
    headers.set("content-type", "application/json");
  }
  if (options.contentType !== undefined) headers.set("content-type", options.contentType);
  const answer = await fetch(origin + path, { method, headers, ...(body === undefined ? {} : { body }) });
  const text = await answer.text();
  let json: unknown = text;
  try {
    json = text === "" ? undefined : JSON.parse(text);
  } catch {
    // Not JSON: keep the text.
  }
  return { status: answer.status, json, headers: answer.headers };
}

export function sessionCookieOf(answer: RawAnswer): string {
  const line = answer.headers.getSetCookie()[0];
  if (!line) throw new Error("no session cookie was set");
  return line.split(";")[0]!;
}
