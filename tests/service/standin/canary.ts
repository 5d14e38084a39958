// The plaintext canary scan: secrets a scenario knows (passwords, keys, record texts) must never
// appear in anything the service received, neither as they are, nor inside a JSON string, nor
// inside a base64 or base64url run, nor percent-encoded in the URL.
import type { LoggedRequest } from "./request-log";

export interface Canary {
  label: string;
  bytes: Uint8Array;
}

export interface CanaryFinding {
  label: string;
  request: string;
  where: string;
}

const MIN_CANARY_BYTES = 6;
const B64_RUN = /[A-Za-z0-9_\-+/]{16,}/g;

function contains(haystack: Uint8Array, needle: Uint8Array): boolean {
  return Buffer.from(haystack.buffer, haystack.byteOffset, haystack.byteLength).indexOf(needle) !== -1;
}

function jsonStrings(value: unknown, out: string[]): void {
  if (typeof value === "string") out.push(value);
  else if (Array.isArray(value)) for (const v of value) jsonStrings(v, out);
  else if (typeof value === "object" && value !== null) {
    for (const [k, v] of Object.entries(value)) {
      out.push(k);
      jsonStrings(v, out);
    }
  }
}

// Every decoded form of one received text worth searching.
function decodedViews(text: string): Uint8Array[] {
  const views: Uint8Array[] = [];
  for (const run of text.match(B64_RUN) ?? []) {
    const standard = run.replace(/-/g, "+").replace(/_/g, "/");
    // A prefix glued to the encoding (as in "rt_...") shifts its alignment: try all four.
    for (let shift = 0; shift < 4; shift++) views.push(Buffer.from(standard.slice(shift), "base64"));
  }
  return views;
}

export class CanaryScanner {
  private readonly canaries: Canary[] = [];

  add(label: string, value: string | Uint8Array): void {
    const bytes = typeof value === "string" ? new TextEncoder().encode(value) : value;
    if (bytes.length < MIN_CANARY_BYTES) throw new Error(`canary ${label} is too short to scan for`);
    this.canaries.push({ label, bytes });
  }

  get size(): number {
    return this.canaries.length;
  }

  scan(requests: readonly LoggedRequest[]): CanaryFinding[] {
    const findings: CanaryFinding[] = [];
    for (const request of requests) {
      const name = `#${request.seq} ${request.method} ${request.url}`;
      for (const [where, views] of this.viewsOf(request)) {
        for (const canary of this.canaries) {
          if (views.some((v) => contains(v, canary.bytes))) findings.push({ label: canary.label, request: name, where });
        }
      }
    }
    return findings;
  }

  private viewsOf(request: LoggedRequest): [string, Uint8Array[]][] {
    const encoder = new TextEncoder();
    const textViews = (text: string): Uint8Array[] => {
      const views = [encoder.encode(text), ...decodedViews(text)];
      let unescaped = text;
      try {
        unescaped = decodeURIComponent(text.replace(/\+/g, " "));
      } catch {
        // Not percent-encoding; the raw text is already searched.
      }
      if (unescaped !== text) views.push(encoder.encode(unescaped), ...decodedViews(unescaped));
      return views;
    };
    const out: [string, Uint8Array[]][] = [["url", textViews(request.url)]];
    for (const [name, value] of Object.entries(request.headers)) {
      const values = Array.isArray(value) ? value : value === undefined ? [] : [value];
      for (const v of values) out.push([`header ${name}`, textViews(v)]);
    }
    const body = request.body;
    const bodyViews: Uint8Array[] = [body];
    const bodyText = Buffer.from(body.buffer, body.byteOffset, body.byteLength).toString("utf8");
    bodyViews.push(...decodedViews(bodyText));
    try {
      const strings: string[] = [];
      jsonStrings(JSON.parse(bodyText), strings);
      for (const s of strings) bodyViews.push(...textViews(s));
    } catch {
      // Not JSON: the raw and decoded views cover it.
    }
    out.push(["body", bodyViews]);
    return out;
  }
}
