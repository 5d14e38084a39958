// One request to the sync service: JSON or bytes out, JSON or bytes back, every failure an ApiError.
import { ApiError } from "./api-error";
import type { CredentialsMode, FetchAnswer, FetchFn, FetchRequest, HttpMethod } from "./fetch-types";

export type ApiAnswer = unknown;

const utf8 = new TextDecoder();

function isJsonType(contentType: string): boolean {
  return contentType.toLowerCase().includes("application/json");
}

// A body that cannot be read to its end counts as no answer at all.
async function readAll(answer: FetchAnswer): Promise<Uint8Array> {
  try {
    return new Uint8Array(await answer.arrayBuffer());
  } catch {
    throw new ApiError(0, "offline");
  }
}

function errorOf(status: number, contentType: string, body: Uint8Array): ApiError {
  let parsed: unknown = {};
  if (isJsonType(contentType)) {
    try {
      parsed = JSON.parse(utf8.decode(body));
    } catch {
      parsed = {};
    }
  }
  const fields = typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? parsed : {};
  const entries = Object.entries(fields);
  const code = entries.find(([key]) => key === "error")?.[1];
  // fromEntries defines own members, so a member named "__proto__" stays an ordinary member.
  const extra: Record<string, unknown> = Object.fromEntries(entries.filter(([key]) => key !== "error"));
  return new ApiError(status, typeof code === "string" && code !== "" ? code : `http_${status}`, extra);
}

// A success whose JSON is cut off or damaged is as unusable as any other bad answer.
function parsedSuccess(body: Uint8Array): unknown {
  try {
    return JSON.parse(utf8.decode(body)) as unknown;
  } catch {
    throw new ApiError(502, "bad_answer");
  }
}

export async function apiRequest(
  fetch: FetchFn,
  url: string,
  method: HttpMethod,
  headers: Record<string, string> = {},
  json?: unknown,
  credentials: CredentialsMode = "same-origin",
  bytes?: Uint8Array,
): Promise<ApiAnswer> {
  const request: FetchRequest = { method, headers: { ...headers }, credentials };
  if (bytes !== undefined) {
    request.headers["content-type"] = "application/octet-stream";
    request.body = bytes;
  } else if (json !== undefined) {
    request.headers["content-type"] = "application/json";
    request.body = JSON.stringify(json);
  }
  let answer: FetchAnswer;
  try {
    answer = await fetch(url, request);
  } catch {
    throw new ApiError(0, "offline");
  }
  const contentType = answer.headers.get("content-type") ?? "";
  const body = await readAll(answer);
  if (answer.status < 200 || answer.status > 299) throw errorOf(answer.status, contentType, body);
  if (isJsonType(contentType)) return parsedSuccess(body);
  return body;
}
