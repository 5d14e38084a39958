// A whole sign-in as the client makes it, with the client's own cryptography, against the stand-in:
// the cookie session, the signing key, a certified device, its first tokens, then bearer calls and
// a signed renewal that the stand-in checks with its own framing code.
import { describe, expect, it } from "vitest";
import {
  encryptJson,
  accountSignKeys,
  checkAccountSignKey,
  certifyDevice,
  devicePublicKeys,
  newDeviceKeys,
  deriveLoginKeys,
  openAccount,
  type AccountRecord,
  type KdfParams,
} from "../../web/crypto";
import { authenticatedClient, cookieSessionClient, createTokenHolders, type TokenSet } from "../../web/service";
import { useStandIn } from "./harness";
import { createTestFetch } from "./node-fetch";
import { addAccount } from "./standin/fixture";
import type { StandIn } from "./standin/server";

const scenario = useStandIn();

interface Me {
  id: string;
  email: string;
  record: AccountRecord;
  signPublicKey?: string;
}

async function signInDevice(service: StandIn, email: string, password: string, code: () => string, name: string) {
  const fetch = createTestFetch();
  const session = cookieSessionClient(service.origin, fetch);
  const { kdf } = (await session.post("/api/prelogin", { email })) as { kdf: KdfParams };
  const { authKey, kek } = await deriveLoginKeys(password, kdf, { allowWeak: true });
  const step = await session.post("/api/login", { email, authKey });
  expect(step).toEqual({ needTotpSetup: false, phone: false, phoneRequired: false });
  const me = (await session.post("/api/login/totp", { code: ` ${code()} `.trim() })) as Me;
  const { vmk } = await openAccount(kek, me.record);
  const signKeys = await accountSignKeys(vmk);
  if (me.signPublicKey === undefined) {
    await session.put("/api/me/sign-key", { signPublicKey: Buffer.from(signKeys.publicKey).toString("base64url") });
  } else {
    await checkAccountSignKey(vmk, me.signPublicKey);
  }
  const deviceId = crypto.randomUUID();
  const device = await newDeviceKeys();
  const publicKeys = await devicePublicKeys(device);
  service.canaries.add(`${name} box private key`, device.boxKeyPair.privateKey);
  service.canaries.add(`${name} signing seed`, device.signKeyPair.privateKey.slice(0, 32));
  service.canaries.add(`${name} name`, name);
  await session.post("/api/devices", {
    id: deviceId,
    platform: "desktop",
    encryptedName: await encryptJson(vmk, `device-name:${deviceId}`, { name }),
    ...publicKeys,
    certificate: await certifyDevice(signKeys, deviceId, publicKeys),
  });
  const tokens = (await session.post(`/api/devices/${deviceId}/tokens`)) as TokenSet;
  await session.post("/api/logout");
  return { deviceId, device, tokens, fetch };
}

describe("sign-in to renewal with the client's cryptography", () => {
  it("registers two devices of one account and renews each one's tokens", async () => {
    const { service } = scenario;
    const account = await addAccount(service, { email: "kim@example.org", password: "Kim's Ünïcode master password" });
    const first = await signInDevice(service, account.email, account.password, account.code, "Kim's laptop");
    const second = await signInDevice(service, account.email, account.password, account.code, "Kim's desktop");
    expect(service.log.count("PUT /api/me/sign-key")).toBe(1);

    for (const signedIn of [first, second]) {
      // The cookie session is over: the cookie left the jar at logout and was only ever sent with "include".
      expect(signedIn.fetch.jar.names(service.origin)).toEqual([]);
      let stored = signedIn.tokens;
      const holders = createTokenHolders();
      const auth = holders.holder({
        base: service.origin,
        fetch: signedIn.fetch,
        deviceId: signedIn.deviceId,
        device: signedIn.device,
        tokens: stored,
        onTokens: async (set) => {
          stored = set;
        },
        readTokens: async () => stored,
      });
      const http = authenticatedClient(service.origin, signedIn.fetch, auth);
      const devices = (await http.get("/api/devices")) as { id: string; current: boolean }[];
      expect(devices.filter((d) => d.current).map((d) => d.id)).toEqual([signedIn.deviceId]);
      service.state.expireAccess(signedIn.deviceId);
      expect(await http.get("/api/me")).toMatchObject({ email: account.email });
      expect(stored.refreshToken).not.toBe(signedIn.tokens.refreshToken);
    }
    expect(service.log.byRoute("POST /api/token/refresh").map((e) => e.status)).toEqual([200, 200]);
    // The cookie went only with the sign-in calls after login, never with a bearer or renewal call.
    const withCookie = new Set(service.log.entries.filter((e) => e.headers.cookie !== undefined).map((e) => e.route));
    expect([...withCookie].sort()).toEqual([
      "POST /api/devices",
      "POST /api/devices/:id/tokens",
      "POST /api/login/totp",
      "POST /api/logout",
      "PUT /api/me/sign-key",
    ]);
  });
});
