// Argon2id off the page's thread: each derivation gets a fresh module worker that is ended afterwards,
// since WebAssembly memory never shrinks (a 64 MiB derivation would otherwise leave ~90 MiB behind).
// Where no worker can run (Node, tests) the derivation runs in place.
import { runArgon2Task, type Argon2Task } from "./argon2-task";
import { KDF_WORKER_URL, type KdfWorkerReply } from "./kdf-worker";

let queue: Promise<unknown> = Promise.resolve();

function workersAvailable(): boolean {
  return typeof Worker === "function" && typeof document !== "undefined";
}

class WorkerUnavailable extends Error {}

function deriveInWorker(task: Argon2Task): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(KDF_WORKER_URL, { type: "module", name: "kdf" });
    const end = () => worker.terminate();
    worker.onmessage = (event: MessageEvent<KdfWorkerReply>) => {
      end();
      const reply = event.data;
      if (reply.ok) resolve(reply.output);
      else reject(new Error(reply.message));
    };
    // Fires when the worker could not start or its script failed before answering.
    worker.onerror = (event) => {
      event.preventDefault();
      end();
      reject(new WorkerUnavailable(event.message));
    };
    const password = task.password.slice();
    worker.postMessage({ ...task, password }, [password.buffer]);
  });
}

async function deriveNow(task: Argon2Task): Promise<Uint8Array> {
  if (!workersAvailable()) return runArgon2Task(task);
  try {
    return await deriveInWorker(task);
  } catch (error) {
    // A worker that cannot start must not lock the user out: derive on this thread instead.
    if (error instanceof WorkerUnavailable) return runArgon2Task(task);
    throw error;
  }
}

/** Argon2id v1.3; one derivation at a time, each waiting for the one before. */
export function argon2id(task: Argon2Task): Promise<Uint8Array> {
  const result = queue.then(() => deriveNow(task));
  // Settle to nothing: the queue lives as long as the page, and must not keep the last output.
  queue = result.then(
    () => undefined,
    () => undefined,
  );
  return result;
}
