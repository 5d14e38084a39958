// Requests that the user's phone approves: phone sign-in (instead of an authenticator code),
// password-free sign-in and phone unlock (the phone seals the vault master key to a fresh request
// key). Unlock requests go without bearer token or cookie: the device names itself in the body.
import { encodeBase64Url, newBoxKeyPair, type BoxKeyPair, openSealed } from "../../crypto";
import { ownField } from "../../json";
import { ApiError } from "../http/api-error";
import type { HttpClient } from "../http/http-client";

export interface PhoneSignInRequest {
  id: string;
  /** The number the user picks on the phone; absent when the service gives none. */
  number?: unknown;
  expiresAt: unknown;
  requestPublicKey: string;
}

export interface PhoneFreeSignInRequest extends PhoneSignInRequest {
  keyPair: BoxKeyPair;
  free: true;
}

/** How a locked device names itself: its stored id and refresh token. */
export interface UnlockWho {
  deviceId: string;
  refreshToken: string;
}

export interface PhoneUnlockRequest {
  id: string;
  expiresAt: unknown;
  requestPublicKey: string;
  keyPair: BoxKeyPair;
  who: UnlockWho;
}

export interface DeviceNaming {
  platform: string;
  name: string;
}

function requestId(answer: unknown): string {
  const id = ownField(answer, "id");
  // Without an id there is nothing to poll: the answer is not the service's.
  if (typeof id !== "string" || id === "") throw new ApiError(0, "offline");
  return id;
}

function signInRequest(answer: unknown, requestPublicKey: string): PhoneSignInRequest {
  const request: PhoneSignInRequest = { id: requestId(answer), expiresAt: ownField(answer, "expiresAt"), requestPublicKey };
  const number = ownField(answer, "number");
  if (number !== undefined) request.number = number;
  return request;
}

/** Phone sign-in after the password step, through the cookie-session client. */
export async function startPhoneSignIn(http: Pick<HttpClient, "post">, { platform, name }: DeviceNaming): Promise<PhoneSignInRequest> {
  const keyPair = await newBoxKeyPair();
  const requestPublicKey = encodeBase64Url(keyPair.publicKey);
  const answer = await http.post("/api/login/phone", { requestPublicKey, platform, name });
  return signInRequest(answer, requestPublicKey);
}

/** Password-free sign-in, through the cookie-session client; the request keeps its key pair. */
export async function startPhoneFreeSignIn(
  http: Pick<HttpClient, "post">,
  { email, platform, name }: DeviceNaming & { email: string },
): Promise<PhoneFreeSignInRequest> {
  const keyPair = await newBoxKeyPair();
  const requestPublicKey = encodeBase64Url(keyPair.publicKey);
  const answer = await http.post("/api/login/phone-free", { email, requestPublicKey, platform, name });
  return { ...signInRequest(answer, requestPublicKey), keyPair, free: true };
}

/** The vault master key that the phone sealed to the request key. */
export async function openPhoneAnswer({ keyPair }: { keyPair: BoxKeyPair }, sealedVmk: unknown): Promise<Uint8Array> {
  return openSealed(sealedVmk, keyPair);
}

export function cancelPhoneSignIn(http: Pick<HttpClient, "post">, { id, free }: { id: string; free?: boolean }): Promise<unknown> {
  const kind = free ? "phone-free" : "phone";
  return http.post(`/api/login/${kind}/${encodeURIComponent(id)}/cancel`, {});
}

/** Phone unlock through the plain client: no bearer token, credentials "omit". */
export async function startPhoneUnlock(
  http: Pick<HttpClient, "post">,
  { platform, name, who }: DeviceNaming & { who: UnlockWho },
): Promise<PhoneUnlockRequest> {
  const keyPair = await newBoxKeyPair();
  const requestPublicKey = encodeBase64Url(keyPair.publicKey);
  const answer = await http.post("/api/unlock/phone", {
    requestPublicKey,
    platform,
    name,
    deviceId: who.deviceId,
    refreshToken: who.refreshToken,
  });
  return { id: requestId(answer), expiresAt: ownField(answer, "expiresAt"), requestPublicKey, keyPair, who };
}

function whoBody(request: { who?: UnlockWho | null }): Record<string, string> {
  return request.who ? { deviceId: request.who.deviceId, refreshToken: request.who.refreshToken } : {};
}

export function pollPhoneUnlock(http: Pick<HttpClient, "post">, request: { id: string; who?: UnlockWho | null }): Promise<unknown> {
  return http.post(`/api/unlock/phone/${encodeURIComponent(request.id)}/poll`, whoBody(request));
}

export function cancelPhoneUnlock(http: Pick<HttpClient, "post">, request: { id: string; who?: UnlockWho | null }): Promise<unknown> {
  return http.post(`/api/unlock/phone/${encodeURIComponent(request.id)}/cancel`, whoBody(request));
}
