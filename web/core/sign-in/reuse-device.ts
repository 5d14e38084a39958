// Signing in again to the same account keeps this device's id when the service still lists it as
// active, trusted and of this platform, and its stored keys still open.
import { openDeviceKeys } from "../../crypto";
import { isRevoked, listDevices, type HttpClient } from "../../service";
import type { CoreKernel } from "../kernel";
import { readStoredSession } from "../session/stored-session";
import type { SelfDevice } from "../unlocked-context";

export async function reuseDevice(kernel: CoreKernel, client: HttpClient, vmk: Uint8Array, userId: string): Promise<SelfDevice | null> {
  const { account, device } = await readStoredSession(kernel);
  if (!device || !account || account.userId !== userId) return null;
  const listed = await listDevices(client, { vmk });
  const usable = listed.some(
    (known) => known.id === device.deviceId && known.platform === kernel.options.platform && !isRevoked(known) && known.trusted,
  );
  if (!usable) return null;
  try {
    return { deviceId: device.deviceId, device: await openDeviceKeys(vmk, device.deviceId, device.wrapped) };
  } catch {
    return null;
  }
}
