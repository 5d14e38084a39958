// Field checks for JSON request bodies: each route names every field it takes; anything else,
// a missing field or a field of the wrong form is a 400, so a sloppy client cannot pass.
import { decodeB64u } from "./b64u";
import { fail } from "./errors";

export type Check<T> = (value: unknown, name: string) => T;

export type Shape = Record<string, Check<unknown>>;
export type Parsed<S extends Shape> = { [K in keyof S]: ReturnType<S[K]> };

function bad(name: string, why: string): never {
  return fail(400, "bad_request", { field: name, why });
}

export const text =
  (maxLength = 4096): Check<string> =>
  (value, name) => {
    if (typeof value !== "string") bad(name, "not text");
    if (value.length > maxLength) bad(name, "too long");
    return value;
  };

export const nonEmptyText =
  (maxLength = 4096): Check<string> =>
  (value, name) => {
    const t = text(maxLength)(value, name);
    if (t.length === 0) bad(name, "empty");
    return t;
  };

// Unpadded base64url of exactly `length` bytes (any length when omitted).
export const b64u =
  (length?: number): Check<Uint8Array> =>
  (value, name) => {
    if (typeof value !== "string") bad(name, "not text");
    const bytes = decodeB64u(value);
    if (!bytes) bad(name, "not base64url");
    if (length !== undefined && bytes.length !== length) bad(name, `not ${length} bytes`);
    return bytes;
  };

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

export const uuid: Check<string> = (value, name) => {
  if (typeof value !== "string" || !UUID_V4.test(value)) bad(name, "not a version-4 uuid");
  return value;
};

// A versioned text format: "v1." and `parts` base64url parts joined by ".".
export const versioned =
  (parts: number): Check<string> =>
  (value, name) => {
    if (typeof value !== "string") bad(name, "not text");
    const pieces = value.split(".");
    if (pieces.length !== parts + 1 || pieces[0] !== "v1") bad(name, "not a v1 text");
    for (const piece of pieces.slice(1)) if (!decodeB64u(piece) || piece.length === 0) bad(name, "not base64url");
    return value;
  };

export const wholeNumber =
  (min: number): Check<number> =>
  (value, name) => {
    if (typeof value !== "number" || !Number.isSafeInteger(value) || value < min) bad(name, `not a whole number of at least ${min}`);
    return value;
  };

export const optional =
  <T>(check: Check<T>): Check<T | undefined> =>
  (value, name) =>
    value === undefined ? undefined : check(value, name);

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function parseBody<S extends Shape>(body: unknown, shape: S): Parsed<S> {
  if (!isPlainObject(body)) fail(400, "bad_request", { why: "body is not an object" });
  for (const key of Object.keys(body)) {
    if (!Object.hasOwn(shape, key)) fail(400, "bad_request", { field: key, why: "unknown field" });
  }
  const out: Record<string, unknown> = {};
  for (const [key, check] of Object.entries(shape)) {
    const value = Object.hasOwn(body, key) ? body[key] : undefined;
    const checked = check(value, key);
    if (checked !== undefined) out[key] = checked;
  }
  return out as Parsed<S>;
}

// An empty JSON object, the body of every POST that carries nothing.
export function emptyBody(body: unknown): void {
  parseBody(body, {});
}
