// The service address a user may sign in to: https anywhere, plain http only on this computer.
import { ApiError } from "../service";
import { defaultServer } from "./status";

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost"]);

export function checkServerUrl(input: unknown): string {
  const trimmed = String(input ?? "").trim();
  const text = trimmed === "" ? defaultServer : trimmed;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new ApiError(400, "bad_server");
  }
  const accepted = url.protocol === "https:" || (url.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname));
  if (!accepted) throw new ApiError(400, "bad_server");
  return url.origin;
}
