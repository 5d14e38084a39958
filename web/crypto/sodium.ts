// One shared readiness of libsodium for the page: every caller, early or late, gets the same promise.
import sodium from "libsodium-wrappers-sumo";

export type Sodium = typeof sodium;

let readiness: Promise<Sodium> | undefined;

export function sodiumReady(): Promise<Sodium> {
  readiness ??= sodium.ready.then(() => sodium);
  return readiness;
}
