// The page's shared script module doubles as the key-derivation worker: loaded as a module worker it
// answers one derivation request; loaded by a page it only records its own address. Keep this module
// free of page-only work at its top level.
import { runArgon2Task, type Argon2Task } from "./argon2-task";

/** Address of the script this module was bundled into: the worker is started from it. */
export const KDF_WORKER_URL: string = import.meta.url;

export type KdfWorkerReply = { ok: true; output: Uint8Array } | { ok: false; message: string };

function inDedicatedWorker(): boolean {
  return typeof DedicatedWorkerGlobalScope === "function" && globalThis instanceof DedicatedWorkerGlobalScope;
}

if (inDedicatedWorker()) {
  const scope = globalThis as unknown as DedicatedWorkerGlobalScope;
  scope.onmessage = async (event: MessageEvent<Argon2Task>) => {
    let reply: KdfWorkerReply;
    try {
      reply = { ok: true, output: await runArgon2Task(event.data) };
    } catch (error) {
      reply = { ok: false, message: error instanceof Error ? error.message : String(error) };
    }
    event.data.password.fill(0);
    scope.postMessage(reply, reply.ok ? [reply.output.buffer] : []);
  };
}
