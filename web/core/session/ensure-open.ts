// The open session, built on first need from the stored account and the session's vault master
// key. One opening at a time: callers that ask meanwhile share it; once it has ended, either way,
// it is forgotten.
import { fromBase64Url, openAccountKeys, openDeviceKeys } from "../../crypto";
import { ApiError, connectRealtime, normalisePolicy, type RealtimeChannel } from "../../service";
import { createVaultClient } from "../../vault";
import type { CoreKernel } from "../kernel";
import { LOCAL, SESSION, isObject, lockMinutesOf } from "../store-keys";
import type { UnlockedContext } from "../unlocked-context";
import { authedClient } from "./authed-client";
import { lockApp } from "./lock";
import { persistUnits } from "./persist-units";
import { refreshPolicy } from "./policy";
import { readStoredSession } from "./stored-session";
import { signOutLocally } from "../account/sign-out";

const locked = (): ApiError => new ApiError(423, "locked");

export function ensureOpen(kernel: CoreKernel): Promise<UnlockedContext> {
  if (kernel.context) return Promise.resolve(kernel.context);
  if (kernel.opening) return kernel.opening;
  const opening: Promise<UnlockedContext> = openContext(kernel, kernel.epoch).finally(() => {
    if (kernel.opening === opening) kernel.opening = null;
  });
  kernel.opening = opening;
  return opening;
}

async function vaultKeysOf(stored: unknown): Promise<Map<string, Uint8Array>> {
  const keys = new Map<string, Uint8Array>();
  if (!isObject(stored)) return keys;
  for (const [id, text] of Object.entries(stored)) if (typeof text === "string") keys.set(id, await fromBase64Url(text));
  return keys;
}

async function openContext(kernel: CoreKernel, epoch: number): Promise<UnlockedContext> {
  const { options } = kernel;
  const { account, device, server, tokens } = await readStoredSession(kernel);
  const session = await kernel.session.get([SESSION.unlocked, SESSION.units, SESSION.vaultKeys]);
  const unlocked = session[SESSION.unlocked];
  if (!account || !isObject(unlocked) || !device) throw locked();

  const vmk = await fromBase64Url(String(unlocked.vmk));
  const keys = await openAccountKeys(vmk, account.record);
  const self = { deviceId: device.deviceId, device: await openDeviceKeys(vmk, device.deviceId, device.wrapped) };
  const http = authedClient(kernel, server, self, tokens ?? {});

  const settings = (await kernel.local.get([LOCAL.settings]))[LOCAL.settings];
  const snapshot = session[SESSION.units];
  const restored = snapshot !== undefined && snapshot !== null;
  const vaultKeys = await vaultKeysOf(session[SESSION.vaultKeys]);
  const client = await createVaultClient({
    http,
    store: options.cacheStore,
    vmk: keys.vmk,
    keyPair: keys.keyPair,
    now: () => new Date(options.now()),
    lockMinutes: lockMinutesOf(settings),
    restore: restored ? snapshot : undefined,
    vaultKeys,
    onChange: () => kernel.vaultChanged?.(),
    onAllClosed: () => {
      lockApp(kernel).catch(() => undefined);
    },
  });

  if (restored) {
    const ticked = await client.lockTick();
    if (ticked.closed.length > 0 && ticked.allClosed) {
      await lockApp(kernel);
      throw locked();
    }
  }
  // A lock or sign-out that began while this opening ran wins: nothing is installed.
  if (kernel.epoch !== epoch) throw locked();

  const context: UnlockedContext = {
    server,
    account,
    self,
    http,
    client,
    vaultKeys,
    keys,
    policy: normalisePolicy(undefined),
    devices: null,
    realtime: null,
  };
  if (options.WebSocket) context.realtime = connectChannel(kernel, context, options.WebSocket);
  kernel.context = context;
  if (restored) await persistUnits(kernel);
  refreshPolicy(context, kernel.local).catch(() => undefined);
  return context;
}

function connectChannel(
  kernel: CoreKernel,
  context: UnlockedContext,
  WebSocket: NonNullable<CoreKernel["options"]["WebSocket"]>,
): RealtimeChannel {
  return connectRealtime({
    http: context.http,
    base: context.server,
    WebSocket,
    onEvent: (kind) => {
      if (kind === "sync") return context.client.sync();
      if (kind === "clip") return kernel.receive?.();
      if (kind === "policy.changed") return refreshPolicy(context, kernel.local);
      return undefined;
    },
    onStop: (reason) => {
      // Only the current session's channel may sign the device out.
      if (kernel.context !== context) return undefined;
      if (reason === "revoked") return signOutLocally(kernel, "revoked");
      if (reason === "signed_out") return signOutLocally(kernel, "expired");
      return undefined;
    },
  });
}
