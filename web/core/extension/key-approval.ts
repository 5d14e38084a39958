// Asking the user whether an extension key may receive the vault master key. One question per key at
// a time (a request that arrives meanwhile joins it); the request waits at most until shortly before
// the bridge gives up, but a later answer is still remembered. A declined key is not asked about again
// for a while, so a process cannot pester the user.
import { encodeBase64Url } from "../../crypto";
import type { CoreKernel } from "../kernel";
import { approvedKeys, rememberApprovedKey, type ExtensionAccount } from "./approved-keys";
import { keyFingerprint } from "./fingerprint";

/** The bridge answers "locked" itself after 10 s; the core answers before that. */
export const EXTENSION_ANSWER_MS = 9_000;
export const DECLINED_FOR_MS = 10 * 60_000;

interface ApprovalState {
  asking: Map<string, Promise<boolean>>;
  declinedUntil: Map<string, number>;
}

const states = new WeakMap<CoreKernel, ApprovalState>();

function stateOf(kernel: CoreKernel): ApprovalState {
  let state = states.get(kernel);
  if (!state) {
    state = { asking: new Map(), declinedUntil: new Map() };
    states.set(kernel, state);
  }
  return state;
}

async function ask(kernel: CoreKernel, account: ExtensionAccount, publicKey: Uint8Array, key: string, id: string): Promise<boolean> {
  const state = stateOf(kernel);
  try {
    let approved: boolean;
    try {
      const answer = await kernel.options.approveExtensionKey!({ fingerprint: await keyFingerprint(publicKey), server: account.server, email: account.email });
      approved = answer === true;
    } catch {
      // A question that could not be shown is neither an approval nor a refusal.
      return false;
    }
    if (approved) await rememberApprovedKey(kernel, account, key);
    else state.declinedUntil.set(id, kernel.options.now() + DECLINED_FOR_MS);
    return approved;
  } finally {
    state.asking.delete(id);
  }
}

function within(question: Promise<boolean>, ms: number): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), ms);
  });
  return Promise.race([question.catch(() => false), late]).finally(() => clearTimeout(timer));
}

/** True when the user approved this key for this account, now or earlier. */
export async function extensionKeyApproved(kernel: CoreKernel, account: ExtensionAccount, publicKey: Uint8Array): Promise<boolean> {
  const key = encodeBase64Url(publicKey);
  if ((await approvedKeys(kernel, account)).includes(key)) return true;
  if (!kernel.options.approveExtensionKey) return false;
  const state = stateOf(kernel);
  const id = JSON.stringify([account.server, account.userId, key]);
  const declinedUntil = state.declinedUntil.get(id);
  if (declinedUntil !== undefined && kernel.options.now() < declinedUntil) return false;
  let question = state.asking.get(id);
  if (!question) {
    question = ask(kernel, account, publicKey, key, id);
    state.asking.set(id, question);
  }
  return within(question, EXTENSION_ANSWER_MS);
}
