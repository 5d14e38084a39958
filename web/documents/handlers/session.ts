// The first steps of every vault-touching handler, and the one sync that follows a write.
import { ApiError } from "../../service";
import type { DocumentServices, DocumentSession } from "../services";

/** Opens the session and persists the unit-lock snapshot, in that order, before anything else. */
export async function openSession<S extends DocumentSession>(services: DocumentServices<S>): Promise<S> {
  const session = await services.ensureOpen();
  await services.touch();
  return session;
}

/**
 * Runs a document write and then one sync, so the next listing shows the change. When the service
 * refuses the write as a version conflict, the view is synced before the refusal is answered, so
 * the user's next try is based on the current version.
 */
export async function writeThenSync<T>(session: DocumentSession, write: () => Promise<T>): Promise<T> {
  let result: T;
  try {
    result = await write();
  } catch (error) {
    if (error instanceof ApiError && error.code === "version_conflict") await session.client.sync().catch(() => undefined);
    throw error;
  }
  await session.client.sync();
  return result;
}

export const textArgument = (value: unknown): string => (typeof value === "string" ? value : "");
