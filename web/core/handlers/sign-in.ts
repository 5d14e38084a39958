// Signing in with the master password and the second step's one-time code.
import { deriveLoginKeys, toBase64Url, type KdfParams } from "../../crypto";
import { ApiError } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { checkServerUrl } from "../server-url";
import { finishSignIn } from "../sign-in/finish";
import { requirePending, signInClient, storePending } from "../sign-in/pending";
import { rememberServer } from "../sign-in/remember-server";
import { readStatus } from "../status";
import { SESSION, isObject } from "../store-keys";

async function signIn(kernel: CoreKernel, message: CoreMessage) {
  const server = checkServerUrl(message.server);
  const email = message.email;
  const client = signInClient(kernel, server);
  const prelogin = await client.post("/api/prelogin", { email });
  const kdf = isObject(prelogin) ? prelogin.kdf : undefined;
  const { authKey, kek } = await deriveLoginKeys(message.password as string, kdf as KdfParams);
  const step = await client.post("/api/login", { email, authKey });
  const answer = isObject(step) ? step : {};
  if (answer.needTotpSetup === true) {
    try {
      await client.post("/api/logout");
    } catch {
      // The answer is the same either way.
    }
    throw new ApiError(409, "finish_signup");
  }
  await rememberServer(kernel, server);
  await storePending(kernel, {
    server,
    email: email as string,
    kek: await toBase64Url(kek),
    phone: answer.phone === true,
    phoneRequired: answer.phoneRequired === true,
  });
  return readStatus(kernel);
}

async function signInCode(kernel: CoreKernel, message: CoreMessage) {
  const pending = await requirePending(kernel);
  const client = signInClient(kernel, pending.server);
  // A wrong code fails here and the pending sign-in stays, so the user can try again.
  const me = await client.post("/api/login/totp", { code: String(message.code ?? "").trim() });
  return finishSignIn(kernel, pending, client, me, null);
}

async function cancelSignIn(kernel: CoreKernel) {
  await kernel.session.remove(SESSION.pending);
  return readStatus(kernel);
}

export const signInHandlers = {
  signIn,
  signInCode,
  cancelSignIn,
} satisfies HandlerGroup;
