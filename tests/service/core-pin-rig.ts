// A signed-in core with a key store that can lose its entry or fail, and a clock the test moves.
import type { Keystore } from "../../web/core";
import { coreAccount, coreRig, signInByCode, type CoreRig } from "./core-harness";
import type { AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";

export interface FakeKeystore extends Keystore {
  entry: string | null;
  failing: boolean;
}

export function fakeKeystore(): FakeKeystore {
  const store: FakeKeystore = {
    entry: null,
    failing: false,
    async get() {
      if (store.failing) throw new Error("keystore_timeout");
      return store.entry;
    },
    async set(text) {
      if (store.failing) throw new Error("keystore_timeout");
      store.entry = text;
    },
    async remove() {
      if (store.failing) throw new Error("keystore_timeout");
      store.entry = null;
    },
  };
  return store;
}

export interface PinRig extends CoreRig {
  kim: AccountFixture;
  keystore: FakeKeystore;
  clock: { now: number };
}

export const PIN_PASSWORD = "Kim's long master password";

/** Kim signed in through a core; `before` runs first (say to give her vaults the first sync brings). */
export async function signedInKim(service: StandIn, before?: (kim: AccountFixture) => Promise<void>): Promise<PinRig> {
  const kim = await coreAccount(service, { email: "kim@example.org", password: PIN_PASSWORD });
  await before?.(kim);
  const keystore = fakeKeystore();
  const clock = { now: Date.now() };
  const rig = coreRig({ keystore, now: () => clock.now });
  await signInByCode(rig.core, service, kim);
  return { ...rig, kim, keystore, clock };
}
