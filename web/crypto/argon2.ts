// Argon2id off the page's thread, in a module worker used for one derivation and ended afterwards,
// since WebAssembly memory never shrinks (a 64 MiB derivation would otherwise leave ~90 MiB behind).
// A fresh worker pays for parsing the script and compiling libsodium before it can start, which
// costs more than the derivation itself in a cold engine; so a screen that will derive a key calls
// prewarmKeyDerivation() when it is shown, and the worker is ready by the time a password is typed.
// The next worker is started only when wanted again. Where no worker can run (Node, tests) the
// derivation runs in place; where one fails to start it runs on the page's thread.
import { runArgon2Task, type Argon2Task } from "./argon2-task";
import { KDF_WORKER_URL, type KdfWorkerReply, type KdfWorkerRequest } from "./kdf-worker";

interface KdfWorker {
  worker: Worker;
  /** Set when the worker could not start or its script failed. */
  failure?: string;
}

let queue: Promise<unknown> = Promise.resolve();
let spare: KdfWorker | undefined;

function workersAvailable(): boolean {
  return typeof Worker === "function" && typeof document !== "undefined";
}

class WorkerUnavailable extends Error {}

function startWorker(): KdfWorker {
  let worker: Worker;
  try {
    worker = new Worker(KDF_WORKER_URL, { type: "module", name: "kdf" });
  } catch (error) {
    throw new WorkerUnavailable(error instanceof Error ? error.message : String(error));
  }
  const started: KdfWorker = { worker };
  worker.onerror = (event) => {
    event.preventDefault();
    started.failure = event.message || "the key-derivation worker failed";
    worker.terminate();
  };
  worker.postMessage({ kind: "warm" } satisfies KdfWorkerRequest);
  return started;
}

/** Starts and compiles the worker the next key derivation will use, if none is ready yet. Call it
 *  when a screen that will derive a key (unlock, sign-in, PIN, vault opener) is shown. */
export function prewarmKeyDerivation(): void {
  if (spare || !workersAvailable()) return;
  try {
    spare = startWorker();
  } catch {
    // The derivation will find out again and run on the page's thread.
  }
}

function deriveInWorker(task: Argon2Task): Promise<Uint8Array> {
  const taken = spare ?? startWorker();
  spare = undefined;
  const { worker } = taken;
  return new Promise((resolve, reject) => {
    if (taken.failure !== undefined) {
      reject(new WorkerUnavailable(taken.failure));
      return;
    }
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
    worker.postMessage({ kind: "derive", task: { ...task, password } } satisfies KdfWorkerRequest, [password.buffer]);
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
