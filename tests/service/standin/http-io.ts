// Reading requests and writing answers on node:http, kept apart from the routing rules.
import { STATUS_CODES, type IncomingMessage, type ServerResponse } from "node:http";
import type { Duplex } from "node:stream";
import type { Reply } from "./route";

export const SESSION_COOKIE = "corvanith_session";

export class BodyTooLarge extends Error {}

export async function readBody(request: IncomingMessage, limit: number): Promise<Uint8Array> {
  const chunks: Buffer[] = [];
  let size = 0;
  let tooLarge = false;
  for await (const chunk of request as AsyncIterable<Buffer>) {
    size += chunk.length;
    // Keep draining so the connection stays usable, but hold on to nothing past the limit.
    if (size > limit) tooLarge = true;
    else chunks.push(chunk);
  }
  if (tooLarge) throw new BodyTooLarge();
  return new Uint8Array(Buffer.concat(chunks));
}

export function cookieValue(header: string | undefined, name: string): string | undefined {
  if (!header) return undefined;
  for (const part of header.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    if (part.slice(0, eq).trim() === name) return part.slice(eq + 1).trim();
  }
  return undefined;
}

// The media type of a content-type header, lower-cased, without parameters.
export function mediaType(header: string | undefined): string | undefined {
  if (header === undefined) return undefined;
  return header.split(";")[0]!.trim().toLowerCase();
}

export function writeReply(response: ServerResponse, reply: Reply, cookies: readonly string[]): void {
  if (cookies.length > 0) response.setHeader("set-cookie", [...cookies]);
  if ("json" in reply) {
    const body = Buffer.from(JSON.stringify(reply.json), "utf8");
    response.writeHead(reply.status, { "content-type": "application/json; charset=utf-8", "content-length": body.length });
    response.end(body);
  } else if ("bytes" in reply) {
    response.writeHead(reply.status, {
      "content-type": reply.contentType ?? "application/octet-stream",
      "content-length": reply.bytes.length,
    });
    response.end(Buffer.from(reply.bytes));
  } else {
    response.writeHead(reply.status);
    response.end();
  }
}

export function writeHtml(response: ServerResponse, status: number, html: string): void {
  const body = Buffer.from(html, "utf8");
  response.writeHead(status, { "content-type": "text/html; charset=utf-8", "content-length": body.length });
  response.end(body);
}

// An answer written straight on the socket of a request that asked to upgrade and is refused.
export function refuseUpgrade(socket: Duplex, status: number, body: { json: unknown } | { html: string }): void {
  const text = "json" in body ? JSON.stringify(body.json) : body.html;
  const type = "json" in body ? "application/json; charset=utf-8" : "text/html; charset=utf-8";
  const bytes = Buffer.from(text, "utf8");
  socket.end(
    Buffer.concat([
      Buffer.from(
        `HTTP/1.1 ${status} ${STATUS_CODES[status] ?? "Error"}\r\ncontent-type: ${type}\r\n` +
          `content-length: ${bytes.length}\r\nconnection: close\r\n\r\n`,
        "latin1",
      ),
      bytes,
    ]),
  );
}
