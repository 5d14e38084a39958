// The page's shared script module doubles as the key-derivation worker: loaded as a module worker it
// gets itself ready when asked ("warm") and answers one derivation request; loaded by a page it only
// records its own address. Keep this module free of page-only work at its top level.
import { runArgon2Task, warmArgon2, type Argon2Task } from "./argon2-task";

/** Address of the script this module was bundled into: the worker is started from it. */
export const KDF_WORKER_URL: string = import.meta.url;

export type KdfWorkerRequest = { kind: "warm" } | { kind: "derive"; task: Argon2Task };
export type KdfWorkerReply = { ok: true; output: Uint8Array } | { ok: false; message: string };

function inDedicatedWorker(): boolean {
  return typeof DedicatedWorkerGlobalScope === "function" && globalThis instanceof DedicatedWorkerGlobalScope;
}

if (inDedicatedWorker()) {
  const scope = globalThis as unknown as DedicatedWorkerGlobalScope;
  scope.onmessage = async (event: MessageEvent<KdfWorkerRequest>) => {
    const request = event.data;
    if (request.kind === "warm") {
      // A failed warm-up shows again, and is answered, when the derivation itself runs.
      await warmArgon2().catch(() => undefined);
      return;
    }
    let reply: KdfWorkerReply;
    try {
      reply = { ok: true, output: await runArgon2Task(request.task) };
    } catch (error) {
      reply = { ok: false, message: error instanceof Error ? error.message : String(error) };
    }
    request.task.password.fill(0);
    scope.postMessage(reply, reply.ok ? [reply.output.buffer] : []);
  };
}
