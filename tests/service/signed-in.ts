// Scenario steps shared by the account-service tests: a cookie-session sign-in with the fixture's
// login key (no key derivation needed), this device registered by the client's own code, and the
// authenticated client that the open session would hold.
import type { DeviceKeys } from "../../web/crypto";
import {
  registerDevice,
  authenticatedClient,
  cookieSessionClient,
  type HttpClient,
  createTokenAuth,
  type TokenSet,
} from "../../web/service";
import { createTestFetch, type TestFetch } from "./node-fetch";
import type { AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";

export interface SignedInDevice {
  deviceId: string;
  device: DeviceKeys;
  tokens: TokenSet;
  fetch: TestFetch;
  http: HttpClient;
}

export interface UserRecord {
  id: string;
  email: string;
  signPublicKey?: string;
}

// The password step and the authenticator code, through the cookie-session client.
export async function signInSession(service: StandIn, account: AccountFixture, fetch = createTestFetch()) {
  const session = cookieSessionClient(service.origin, fetch);
  await session.post("/api/login", { email: account.email, authKey: account.authKey });
  const me = (await session.post("/api/login/totp", { code: account.code() })) as UserRecord;
  return { session, me, fetch };
}

// Registers the device (setting the account signing key when it is the first), takes its first
// tokens, ends the cookie session and answers the authenticated client.
// The name is scanned for unless told otherwise: phone requests carry it in the clear, for the phone
// to show who asks.
export async function registeredDevice(
  service: StandIn,
  account: AccountFixture,
  name: string,
  { nameIsSecret = true }: { nameIsSecret?: boolean } = {},
): Promise<SignedInDevice> {
  const { session, me, fetch } = await signInSession(service, account);
  const { deviceId, device } = await registerDevice(session, { vmk: account.vmk, me, platform: "desktop", name });
  service.canaries.add(`${name} box private key`, device.boxKeyPair.privateKey);
  service.canaries.add(`${name} signing seed`, device.signKeyPair.privateKey.slice(0, 32));
  if (nameIsSecret) service.canaries.add(`${name} name`, name);
  const tokens = (await session.post(`/api/devices/${deviceId}/tokens`)) as TokenSet;
  await session.post("/api/logout");
  let stored = tokens;
  const auth = createTokenAuth({
    base: service.origin,
    fetch,
    deviceId,
    device,
    tokens,
    onTokens: async (set) => {
      stored = set;
    },
    readTokens: async () => stored,
  });
  return { deviceId, device, tokens, fetch, http: authenticatedClient(service.origin, fetch, auth) };
}

// The authenticated client of a device made straight in the stand-in's state (`addDevice`).
export function clientOf(service: StandIn, device: { deviceId: string; device: DeviceKeys; tokens: TokenSet }): HttpClient {
  const fetch = createTestFetch();
  const auth = createTokenAuth({ base: service.origin, fetch, deviceId: device.deviceId, device: device.device, tokens: device.tokens });
  return authenticatedClient(service.origin, fetch, auth);
}
