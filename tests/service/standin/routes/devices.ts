// Device listing and registration (with the certificate checked) and a device's first tokens.
import { b64u, emptyBody, nonEmptyText, parseBody, uuid, versioned } from "../body";
import { encodeB64u } from "../b64u";
import { fail } from "../errors";
import { verifyFrame } from "../framing";
import { DEVICE_CERT_LABEL } from "../labels";
import { done, ok, type RouteModule } from "../route";
import { deviceRecord } from "../views";

export const deviceRoutes: RouteModule = (state) => [
  {
    method: "GET",
    pattern: "/api/devices",
    auth: "session-or-bearer",
    body: "none",
    handle: ({ caller }) => ok(state.devicesOf(caller.account!.id).map((d) => deviceRecord(d, caller.device?.id))),
  },
  {
    method: "POST",
    pattern: "/api/devices",
    auth: "session",
    body: "json",
    handle: async ({ json, caller }) => {
      const body = parseBody(json, {
        id: uuid,
        platform: nonEmptyText(64),
        encryptedName: versioned(2),
        boxPublicKey: b64u(32),
        signPublicKey: b64u(32),
        certificate: b64u(64),
      });
      const account = caller.account!;
      if (account.signPublicKey === undefined) fail(409, "no_sign_key");
      if (state.devices.has(body.id)) fail(409, "device_exists");
      const certified = await verifyFrame(account.signPublicKey, encodeB64u(body.certificate), DEVICE_CERT_LABEL, [
        body.id,
        body.boxPublicKey,
        body.signPublicKey,
      ]);
      if (!certified) fail(400, "bad_certificate");
      const now = state.clock.now();
      state.devices.set(body.id, {
        id: body.id,
        userId: account.id,
        platform: body.platform,
        encryptedName: body.encryptedName,
        boxPublicKey: encodeB64u(body.boxPublicKey),
        signPublicKey: encodeB64u(body.signPublicKey),
        certificate: encodeB64u(body.certificate),
        createdAt: now,
        lastSeenAt: now,
        revokedAt: null,
      });
      return done();
    },
  },
  {
    method: "POST",
    pattern: "/api/devices/:id/tokens",
    auth: "session",
    body: "json",
    handle: ({ json, params, caller }) => {
      emptyBody(json);
      const device = state.devices.get(params.id!);
      if (!device || device.userId !== caller.account!.id) fail(404, "not_found");
      if (device.revokedAt !== null) fail(401, "device_revoked");
      const set = state.issueTokens(device.id);
      return ok({ accessToken: set.accessToken, refreshToken: set.refreshToken });
    },
  },
];
