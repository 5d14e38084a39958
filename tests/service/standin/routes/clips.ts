// Device-to-device clips: a sealed envelope from the calling device to another active device of the
// same account, its signature checked with the sender's registered key; each clip is delivered once.
import { b64u, parseBody, uuid, versioned } from "../body";
import { encodeB64u } from "../b64u";
import { clipRelay } from "../clip-relay";
import { fail } from "../errors";
import { verifyFrame } from "../framing";
import { CLIP_MESSAGE_LABEL } from "../labels";
import { realtimeHub } from "../realtime-hub";
import { done, ok, type RouteModule } from "../route";

const CLIP_ID_BYTES = 16;

export const clipRoutes: RouteModule = (state) => {
  const relay = clipRelay(state);
  return [
    {
      method: "POST",
      pattern: "/api/clip",
      auth: "bearer",
      body: "json",
      handle: async ({ json, caller }) => {
        const body = parseBody(json, {
          id: b64u(CLIP_ID_BYTES),
          fromDeviceId: uuid,
          toDeviceId: uuid,
          sealed: versioned(1),
          signature: b64u(64),
        });
        const sender = caller.device!;
        if (body.fromDeviceId !== sender.id) fail(403, "not_this_device");
        const target = state.devices.get(body.toDeviceId);
        if (!target || target.userId !== sender.userId || target.revokedAt !== null) fail(404, "no_device");
        if (target.id === sender.id) fail(400, "bad_request", { field: "toDeviceId", why: "the sender itself" });
        const id = encodeB64u(body.id);
        const signed = await verifyFrame(sender.signPublicKey, encodeB64u(body.signature), CLIP_MESSAGE_LABEL, [
          id,
          sender.id,
          target.id,
          body.sealed,
        ]);
        if (!signed) fail(400, "bad_signature");
        if (relay.has(id)) fail(409, "clip_exists");
        relay.put({ id, fromDeviceId: sender.id, toDeviceId: target.id, sealed: body.sealed, signature: encodeB64u(body.signature) });
        realtimeHub(state).push(target.id, "clip");
        return done();
      },
    },
    {
      method: "GET",
      pattern: "/api/clip",
      auth: "bearer",
      body: "none",
      handle: ({ query, caller }) => {
        const deviceId = query.get("deviceId");
        if (deviceId === null) fail(400, "bad_request", { field: "deviceId", why: "missing" });
        if (deviceId !== caller.device!.id) fail(403, "not_this_device");
        return ok(relay.take(deviceId));
      },
    },
  ];
};
