// Unlocking with the user's phone: the phone seals the vault master key to a fresh request key. The
// requests go without bearer token or cookie; the stored refresh token names this device.
import { fromBase64Url, toBase64Url } from "../../crypto";
import { ApiError, cancelPhoneUnlock, openPhoneAnswer, plainClient, pollPhoneUnlock, startPhoneUnlock, type UnlockWho } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import { openWithVmk } from "../session/open-with-vmk";
import { readStoredSession } from "../session/stored-session";
import { readStatus } from "../status";
import { SESSION, isObject } from "../store-keys";

interface UnlockRequest {
  id: string;
  publicKey: string;
  privateKey: string;
}

async function thisDevice(kernel: CoreKernel): Promise<{ server: string; who: UnlockWho | null }> {
  const { device, server, tokens } = await readStoredSession(kernel);
  const refreshToken = tokens?.refreshToken;
  return { server, who: device && typeof refreshToken === "string" ? { deviceId: device.deviceId, refreshToken } : null };
}

async function readRequest(kernel: CoreKernel): Promise<UnlockRequest | null> {
  const request = (await kernel.session.get([SESSION.unlocking]))[SESSION.unlocking];
  return isObject(request) && typeof request.id === "string" ? (request as unknown as UnlockRequest) : null;
}

async function unlockPhone(kernel: CoreKernel) {
  const { server, who } = await thisDevice(kernel);
  if (!who) throw new ApiError(401, "signed_out");
  const { platform, deviceName } = kernel.options;
  const request = await startPhoneUnlock(plainClient(server, kernel.options.fetch), { platform, name: deviceName, who });
  await kernel.session.set({
    [SESSION.unlocking]: {
      id: request.id,
      publicKey: await toBase64Url(request.keyPair.publicKey),
      privateKey: await toBase64Url(request.keyPair.privateKey),
    },
  });
  return { id: request.id };
}

async function unlockPhonePoll(kernel: CoreKernel) {
  const request = await readRequest(kernel);
  if (!request) throw new ApiError(409, "no_request");
  const { server, who } = await thisDevice(kernel);
  const polled = await pollPhoneUnlock(plainClient(server, kernel.options.fetch), { id: request.id, who });
  const answer: Record<string, unknown> = isObject(polled) ? polled : {};
  const status = answer.status;
  if (typeof status !== "string") throw new ApiError(0, "offline");
  if (status === "pending") return { status: "pending" };
  await kernel.session.remove(SESSION.unlocking);
  if (status !== "approved") return { status };
  const keyPair = { publicKey: await fromBase64Url(request.publicKey), privateKey: await fromBase64Url(request.privateKey) };
  const vmk = await openPhoneAnswer({ keyPair }, answer.sealedVmk);
  return { status: "approved", state: await openWithVmk(kernel, vmk) };
}

async function unlockPhoneCancel(kernel: CoreKernel) {
  const request = await readRequest(kernel);
  if (request) {
    const { server, who } = await thisDevice(kernel);
    try {
      await cancelPhoneUnlock(plainClient(server, kernel.options.fetch), { id: request.id, who });
    } catch {
      // The request runs out on the service by itself.
    }
    await kernel.session.remove(SESSION.unlocking);
  }
  return readStatus(kernel);
}

export const phoneUnlockHandlers = {
  unlockPhone,
  unlockPhonePoll,
  unlockPhoneCancel,
} satisfies HandlerGroup;
