// What this device remembers of an account's organisation pin: the key it pinned and the highest
// policy version it accepted. The pin on the service is sealed, but the service can still delete
// it or hand back an older copy; this record, kept in the device's own store, is what catches that.
import { isJsonObject, ownField } from "../../json";

export interface DevicePin {
  tenantId: string;
  signPublicKey: string;
  /** The highest policy version accepted here (0 before any). */
  version: number;
}

export interface DevicePinStore {
  read(): Promise<DevicePin | undefined>;
  write(pin: DevicePin): Promise<void>;
}

/** The part of the client core's persistent `local` store that the pins need. */
export interface LocalKeyValues {
  get(keys: readonly string[]): Promise<Record<string, unknown>>;
  set(items: Record<string, unknown>): Promise<void>;
}

/** Local-store key: an object of user id -> `DevicePin`. Kept at sign-out, so a new sign-in cannot re-pin. */
export const DEVICE_PINS_KEY = "tenantPins";

function devicePinOf(value: unknown): DevicePin | undefined {
  const tenantId = ownField(value, "tenantId");
  const signPublicKey = ownField(value, "signPublicKey");
  const version = ownField(value, "version");
  if (typeof tenantId !== "string" || typeof signPublicKey !== "string") return undefined;
  if (typeof version !== "number" || !Number.isSafeInteger(version) || version < 0) return undefined;
  return { tenantId, signPublicKey, version };
}

/** The device pins of one account, in the core's local store. */
export function localDevicePins(local: LocalKeyValues, userId: string): DevicePinStore {
  const allPins = async (): Promise<Record<string, unknown>> => {
    const stored = ownField(await local.get([DEVICE_PINS_KEY]), DEVICE_PINS_KEY);
    return isJsonObject(stored) ? stored : {};
  };
  return {
    read: async () => devicePinOf(ownField(await allPins(), userId)),
    write: async (pin) => {
      // A computed member name stays an own member, even "__proto__".
      await local.set({ [DEVICE_PINS_KEY]: { ...(await allPins()), [userId]: { ...pin } } });
    },
  };
}
