// Token renewal: a one-time nonce bound to the device, signed by the device's own key, and a
// refresh token that rotates on every renewal.
import { b64u, parseBody, text, uuid } from "../body";
import { encodeB64u } from "../b64u";
import { fail } from "../errors";
import { verifyFrame } from "../framing";
import { TOKEN_REFRESH_LABEL } from "../labels";
import { ok, type RouteModule } from "../route";
import type { Device, ServiceState } from "../state";
import { iso } from "../views";

function liveDevice(state: ServiceState, deviceId: string): Device {
  const device = state.devices.get(deviceId);
  if (!device) fail(401, "unknown_device");
  if (device.revokedAt !== null) fail(401, "device_revoked");
  return device;
}

export const tokenRoutes: RouteModule = (state) => [
  {
    method: "POST",
    pattern: "/api/token/nonce",
    auth: "plain",
    body: "json",
    handle: ({ json }) => {
      const { deviceId } = parseBody(json, { deviceId: uuid });
      const device = liveDevice(state, deviceId);
      return ok({ nonce: state.issueNonce(device.id) });
    },
  },
  {
    method: "POST",
    pattern: "/api/token/refresh",
    auth: "plain",
    body: "json",
    handle: async ({ json }) => {
      const body = parseBody(json, {
        deviceId: uuid,
        refreshToken: text(256),
        nonce: b64u(32),
        signature: b64u(64),
      });
      const device = liveDevice(state, body.deviceId);
      // The nonce is spent by this attempt whatever else is wrong with it.
      const nonce = state.takeNonce(encodeB64u(body.nonce), device.id);
      if (nonce !== "ok") fail(401, "bad_nonce", { why: nonce });
      if (state.refreshOwner(body.refreshToken) !== device.id) fail(401, "bad_refresh_token");
      const signed = await verifyFrame(device.signPublicKey, encodeB64u(body.signature), TOKEN_REFRESH_LABEL, [
        device.id,
        body.nonce,
      ]);
      if (!signed) fail(401, "bad_signature");
      device.lastSeenAt = state.clock.now();
      const set = state.issueTokens(device.id);
      return ok({ accessToken: set.accessToken, refreshToken: set.refreshToken, accessExpiresAt: iso(set.accessExpiresAt) });
    },
  },
];
