// The sign-in waiting for its second step, kept in the session store, and the cookie client every
// sign-in request goes through (the service keeps the sign-in's progress in its session cookie).
import { ApiError, cookieSessionClient, type HttpClient } from "../../service";
import type { CoreKernel } from "../kernel";
import { SESSION, isObject } from "../store-keys";

export interface PhoneRequestState {
  id: string;
  number: unknown;
  /** Only for a password-free sign-in: the request's key pair, to which the phone seals the VMK. */
  publicKey?: string;
  privateKey?: string;
}

export interface PendingSignIn {
  server: string;
  email: string;
  kek?: string;
  phone?: boolean;
  phoneRequired?: boolean;
  free?: boolean;
  request?: PhoneRequestState;
}

export async function readPending(kernel: CoreKernel): Promise<PendingSignIn | null> {
  const pending = (await kernel.session.get([SESSION.pending]))[SESSION.pending];
  return isObject(pending) && typeof pending.server === "string" ? (pending as unknown as PendingSignIn) : null;
}

export async function requirePending(kernel: CoreKernel): Promise<PendingSignIn> {
  const pending = await readPending(kernel);
  if (!pending) throw new ApiError(409, "no_sign_in");
  return pending;
}

export function storePending(kernel: CoreKernel, pending: PendingSignIn): Promise<void> {
  return kernel.session.set({ [SESSION.pending]: pending });
}

export function signInClient(kernel: CoreKernel, server: string): HttpClient {
  return cookieSessionClient(server, kernel.options.fetch);
}

/** The pending sign-in without its phone request. */
export function withoutRequest(pending: PendingSignIn): PendingSignIn {
  const { request: _dropped, ...rest } = pending;
  return rest;
}
