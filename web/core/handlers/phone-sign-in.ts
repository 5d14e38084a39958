// Signing in with the user's phone: as the second step after the password, or password-free, where
// the phone seals the vault master key to the request's own key.
import { fromBase64Url, toBase64Url } from "../../crypto";
import { ApiError, cancelPhoneSignIn, openPhoneAnswer, startPhoneFreeSignIn, startPhoneSignIn } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { checkServerUrl } from "../server-url";
import { finishSignIn } from "../sign-in/finish";
import { readPending, requirePending, signInClient, storePending, withoutRequest, type PendingSignIn } from "../sign-in/pending";
import { rememberServer } from "../sign-in/remember-server";
import { readStatus } from "../status";
import { SESSION, isObject } from "../store-keys";

async function signInPhone(kernel: CoreKernel) {
  const pending = await requirePending(kernel);
  if (pending.phone !== true) throw new ApiError(409, "no_phone");
  const { platform, deviceName } = kernel.options;
  // The private key is not kept: this phone request only approves; the key comes from the password.
  const request = await startPhoneSignIn(signInClient(kernel, pending.server), { platform, name: deviceName });
  const number = request.number ?? null;
  await storePending(kernel, { ...pending, request: { id: request.id, number } });
  return { number, id: request.id };
}

async function signInPhoneFree(kernel: CoreKernel, message: CoreMessage) {
  const server = checkServerUrl(message.server);
  const email = String(message.email ?? "").trim();
  const { platform, deviceName } = kernel.options;
  const request = await startPhoneFreeSignIn(signInClient(kernel, server), { email, platform, name: deviceName });
  const number = request.number ?? null;
  await rememberServer(kernel, server);
  await storePending(kernel, {
    server,
    email,
    free: true,
    request: {
      id: request.id,
      number,
      publicKey: await toBase64Url(request.keyPair.publicKey),
      privateKey: await toBase64Url(request.keyPair.privateKey),
    },
  });
  return { number, id: request.id };
}

function pollPath(pending: PendingSignIn, id: string): string {
  return `/api/login/${pending.free === true ? "phone-free" : "phone"}/${encodeURIComponent(id)}`;
}

/** A request that ended without approval: a password-free sign-in ends with it. */
async function dropRequest(kernel: CoreKernel, pending: PendingSignIn): Promise<void> {
  if (pending.free === true) await kernel.session.remove(SESSION.pending);
  else await storePending(kernel, withoutRequest(pending));
}

async function signInPhonePoll(kernel: CoreKernel) {
  const pending = await readPending(kernel);
  const request = pending?.request;
  if (!pending || !request) throw new ApiError(409, "no_request");
  const client = signInClient(kernel, pending.server);
  const polled = await client.get(pollPath(pending, request.id));
  const answer: Record<string, unknown> = isObject(polled) ? polled : {};
  const status = answer.status;
  if (typeof status !== "string") throw new ApiError(0, "offline");
  if (status === "pending") return { status: "pending" };
  if (status !== "approved") {
    await dropRequest(kernel, pending);
    return { status };
  }
  const vmk =
    pending.free === true
      ? await openPhoneAnswer(
          { keyPair: { publicKey: await fromBase64Url(String(request.publicKey)), privateKey: await fromBase64Url(String(request.privateKey)) } },
          answer.sealedVmk,
        )
      : null;
  return { status: "approved", state: await finishSignIn(kernel, pending, client, answer.me, vmk) };
}

async function signInPhoneCancel(kernel: CoreKernel) {
  const pending = await readPending(kernel);
  if (pending?.request) {
    try {
      await cancelPhoneSignIn(signInClient(kernel, pending.server), { id: pending.request.id, free: pending.free === true });
    } catch {
      // The request runs out on the service by itself.
    }
    await dropRequest(kernel, pending);
  }
  return readStatus(kernel);
}

export const phoneSignInHandlers = {
  signInPhone,
  signInPhoneFree,
  signInPhonePoll,
  signInPhoneCancel,
} satisfies HandlerGroup;
