// The organisation policy of the open session: the defaults until the pinned policy is resolved.
import { localDevicePins, readTenantPin, resolvePolicy } from "../../service";
import type { KeyValueStore } from "../options";
import type { UnlockedContext } from "../unlocked-context";

/** `local` keeps this device's record of the account's pin, which catches a service that rolls it back. */
export async function refreshPolicy(context: UnlockedContext, local: KeyValueStore): Promise<void> {
  const vmk = context.keys.vmk;
  const device = localDevicePins(local, context.account.userId);
  const tenant = await readTenantPin(context.http, { vmk, device });
  const resolution = await resolvePolicy(context.http, tenant, { vmk, device });
  context.policy = resolution.policy;
}
