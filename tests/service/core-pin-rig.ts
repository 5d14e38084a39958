// A signed-in core with a key store that can lose its entry or fail, and a clock the test moves.
import { randomUUID } from "node:crypto";
import type { CoreOptions, Keystore } from "../../web/core";
import { encryptJson, newVaultKey } from "../../web/crypto";
import { coreAccount, coreRig, signInByCode, type CoreRig } from "./core-harness";
import type { AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";
import { vaultData } from "./standin/vault-data";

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
export async function signedInKim(
  service: StandIn,
  before?: (kim: AccountFixture) => Promise<void>,
  options: Partial<Omit<CoreOptions, "local" | "session">> = {},
): Promise<PinRig> {
  const kim = await coreAccount(service, { email: "kim@example.org", password: PIN_PASSWORD });
  await before?.(kim);
  const keystore = fakeKeystore();
  const clock = { now: Date.now() };
  const rig = coreRig({ keystore, now: () => clock.now, ...options });
  await signInByCode(rig.core, service, kim);
  return { ...rig, kim, keystore, clock };
}

/** Kim's personal vault "Home", which opens at unlock. */
export async function homeVault(service: StandIn, kim: AccountFixture): Promise<string> {
  const name = "Home";
  const id = randomUUID();
  const { vaultKey, wrappedVaultKey } = await newVaultKey(kim.vmk);
  vaultData(service.state).addVault(
    { id, encryptedName: await encryptJson(vaultKey, id, { name }), keyVersion: 1, locked: false },
    { userId: kim.id, role: "owner", kind: "personal", keyWrapped: wrappedVaultKey },
  );
  return id;
}

