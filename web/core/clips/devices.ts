// The account's device list kept in the open session: fetched on first need, again on request.
import { listDevices, type KnownDevice } from "../../service";
import { guardRevoked } from "../account/guard-revoked";
import type { CoreKernel } from "../kernel";
import type { UnlockedContext } from "../unlocked-context";

export async function fetchDevices(kernel: CoreKernel, context: UnlockedContext): Promise<KnownDevice[]> {
  const devices = await guardRevoked(kernel, listDevices(context.http, { vmk: context.keys.vmk }));
  context.devices = devices;
  return devices;
}

export async function keptDevices(kernel: CoreKernel, context: UnlockedContext): Promise<KnownDevice[]> {
  return context.devices ?? fetchDevices(kernel, context);
}
