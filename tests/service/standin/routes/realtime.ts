// The realtime channel: a one-time ticket for the calling device, then the WebSocket upgrade that
// spends it. A plain GET of the socket address is told to upgrade.
import { parseBody, optional, uuid } from "../body";
import { fail } from "../errors";
import { realtimeHub } from "../realtime-hub";
import { ok, type RouteModule } from "../route";

export const realtimeRoutes: RouteModule = (state) => {
  const hub = realtimeHub(state);
  return [
    {
      method: "POST",
      pattern: "/api/ws/ticket",
      auth: "bearer",
      body: "json",
      handle: ({ json, caller }) => {
        const { deviceId } = parseBody(json, { deviceId: optional(uuid) });
        const device = caller.device!;
        if (deviceId !== undefined && deviceId !== device.id) fail(403, "not_this_device");
        return ok({ ticket: hub.issueTicket(device.id) });
      },
    },
    {
      method: "GET",
      pattern: "/api/ws",
      auth: "plain",
      body: "none",
      handle: () => fail(426, "upgrade_required"),
      upgrade: async ({ query, request, socket, head }) => {
        const deviceId = hub.takeTicket(query.get("ticket"));
        await hub.accept(deviceId, request, socket, head);
      },
    },
  ];
};
