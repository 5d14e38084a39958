// The realtime channel against the stand-in's hub, over real WebSockets (the `ws` package), with
// short back-off windows and the timers recorded.
import { afterEach, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { connectRealtime, type RealtimeChannel, type RealtimeOptions, sendClip, listDevices } from "../../web/service";
import { useStandIn } from "./harness";
import { raw } from "./raw";
import { registeredDevice, type SignedInDevice } from "./signed-in";
import { addAccount, type AccountFixture } from "./standin/fixture";
import { realtimeHub, TICKET_LIFETIME_MS } from "./standin/realtime-hub";
import type { StandIn } from "./standin/server";
import { addTenant } from "./standin/tenants";

const scenario = useStandIn();
const channels: RealtimeChannel[] = [];

afterEach(() => {
  for (const channel of channels.splice(0)) channel.close();
});

async function waitFor(what: string, condition: () => boolean, ms = 5000): Promise<void> {
  const until = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

interface Watched {
  channel: RealtimeChannel;
  events: string[];
  stops: string[];
  delays: number[];
}

function watch(service: StandIn, device: SignedInDevice, options: Partial<RealtimeOptions> = {}): Watched {
  const events: string[] = [];
  const stops: string[] = [];
  const delays: number[] = [];
  const channel = connectRealtime({
    http: device.http,
    base: service.origin,
    deviceId: device.deviceId,
    WebSocket,
    onEvent: (kind) => events.push(kind),
    onStop: (reason) => stops.push(reason),
    minDelayMs: 20,
    maxDelayMs: 80,
    random: () => 0,
    setTimer: (run, ms) => {
      delays.push(ms);
      return setTimeout(run, ms);
    },
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    ...options,
  });
  channels.push(channel);
  return { channel, events, stops, delays };
}

async function kimWithTwoDevices(service: StandIn): Promise<{ kim: AccountFixture; laptop: SignedInDevice; desktop: SignedInDevice }> {
  const kim = await addAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
  return { kim, laptop: await registeredDevice(service, kim, "Kim's laptop"), desktop: await registeredDevice(service, kim, "Kim's desktop") };
}

// Opens a raw WebSocket and answers the upgrade's outcome: "open", or the refusal's status.
function tryUpgrade(url: string): Promise<string> {
  return new Promise((resolve) => {
    const ws = new WebSocket(url);
    ws.on("open", () => {
      ws.close();
      resolve("open");
    });
    ws.on("unexpected-response", (_, response) => {
      let body = "";
      response.on("data", (chunk: Buffer) => (body += chunk.toString("utf8")));
      response.on("end", () => resolve(`${response.statusCode} ${body}`));
    });
    ws.on("error", () => {});
  });
}

describe("realtime channel against the stand-in", () => {
  it("hello becomes sync; sync, clip and policy.changed pushed by the service reach onEvent", async () => {
    const { service } = scenario;
    const { kim, laptop, desktop } = await kimWithTwoDevices(service);
    const tenant = await addTenant(service, [kim]);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    expect(watched.events).toEqual(["sync"]);
    expect(watched.channel.connected).toBe(true);
    expect(service.log.byRoute("POST /api/ws/ticket").map((e) => Buffer.from(e.body).toString())).toEqual([
      JSON.stringify({ deviceId: desktop.deviceId }),
    ]);

    realtimeHub(service.state).pushAccount(kim.id, "sync");
    const target = (await listDevices(laptop.http, { vmk: kim.vmk })).find((d) => d.id === desktop.deviceId)!;
    await sendClip(laptop.http, { sender: laptop, target, itemId: "i", field: "username", value: "kim@example.org" });
    await tenant.publish({ version: 1, minLength: 14 });
    realtimeHub(service.state).pushRaw(desktop.deviceId, "not json");
    realtimeHub(service.state).pushRaw(desktop.deviceId, new TextEncoder().encode('{"t":"sync"}'));
    await waitFor("the pushed events", () => watched.events.length === 4);
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(watched.events).toEqual(["sync", "sync", "clip", "policy.changed"]);
  });

  it("reconnects with a new ticket after the connection drops, and hello resets the back-off", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    const hub = realtimeHub(service.state);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    for (let round = 2; round <= 3; round++) {
      hub.disconnect(desktop.deviceId);
      await waitFor("reconnect", () => watched.events.length === round);
    }
    expect(watched.delays).toEqual([10, 10]);
    expect(service.log.count("POST /api/ws/ticket")).toBe(3);
    expect(service.log.byRoute("GET /api/ws").map((e) => e.status)).toEqual([101, 101, 101]);
  });

  it("a ticket refused at the upgrade backs off, and the next attempt gets in", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    service.faults.set("GET /api/ws", { kind: "status", status: 401, json: { error: "bad_ticket" } }, 3);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    expect(watched.delays).toEqual([10, 20, 40]);
    expect(service.log.byRoute("GET /api/ws").map((e) => e.status)).toEqual([401, 401, 401, 101]);
    expect(watched.stops).toEqual([]);
  });

  it("removing the device closes the socket and stops the channel with 'revoked', once", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    service.state.revokeDevice(desktop.deviceId);
    await waitFor("stop", () => watched.stops.length > 0);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(watched.stops).toEqual(["revoked"]);
    expect(watched.channel.connected).toBe(false);
    expect(watched.delays).toEqual([]);
    expect(service.log.count("POST /api/ws/ticket")).toBe(1);
  });

  it("a close with code 4001 alone stops the channel with 'revoked'", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    realtimeHub(service.state).disconnect(desktop.deviceId, 4001);
    await waitFor("stop", () => watched.stops.length > 0);
    expect(watched.stops).toEqual(["revoked"]);
    expect(watched.delays).toEqual([]);
  });

  it("a ticket refused because the session cannot be renewed stops the channel with 'signed_out'", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    const watched = watch(service, desktop);
    await waitFor("hello", () => watched.events.length === 1);
    service.state.expireAccess(desktop.deviceId);
    service.faults.set("POST /api/token/nonce", { kind: "status", status: 401, json: { error: "refused" } });
    realtimeHub(service.state).disconnect(desktop.deviceId);
    await waitFor("stop", () => watched.stops.length > 0);
    expect(watched.stops).toEqual(["signed_out"]);
    expect(service.log.byRoute("POST /api/ws/ticket").map((e) => e.status)).toEqual([200, 401]);
  });

  it("close while waiting to reconnect stops for good", async () => {
    const { service } = scenario;
    const { desktop } = await kimWithTwoDevices(service);
    service.faults.set("POST /api/ws/ticket", { kind: "status", status: 503 });
    const watched = watch(service, desktop, { minDelayMs: 60_000, maxDelayMs: 60_000 });
    await waitFor("a back-off", () => watched.delays.length === 1);
    watched.channel.close();
    expect(watched.stops).toEqual(["stopped"]);
    expect(watched.delays).toEqual([30_000]);
  });
});

describe("stand-in tickets", () => {
  it("are one-time, short-lived, bound to the calling device, and the only way in", async () => {
    const { service, clock } = scenario;
    const { laptop, desktop } = await kimWithTwoDevices(service);
    const ws = service.origin.replace("http:", "ws:");
    const ticket = async () => ((await desktop.http.post("/api/ws/ticket", {})) as { ticket: string }).ticket;

    const once = await ticket();
    expect(await tryUpgrade(`${ws}/api/ws?ticket=${once}`)).toBe("open");
    expect(await tryUpgrade(`${ws}/api/ws?ticket=${once}`)).toBe('401 {"error":"bad_ticket"}');

    const late = await ticket();
    clock.advance(TICKET_LIFETIME_MS);
    expect(await tryUpgrade(`${ws}/api/ws?ticket=${late}`)).toBe('401 {"error":"ticket_expired"}');
    expect(await tryUpgrade(`${ws}/api/ws`)).toBe('401 {"error":"bad_ticket"}');

    const removed = await ticket();
    service.state.revokeDevice(desktop.deviceId);
    expect(await tryUpgrade(`${ws}/api/ws?ticket=${removed}`)).toBe('401 {"error":"device_revoked"}');

    await expect(laptop.http.post("/api/ws/ticket", { deviceId: desktop.deviceId })).rejects.toMatchObject({
      status: 403,
      code: "not_this_device",
    });
    expect((await raw(service.origin, "GET", "/api/ws")).status).toBe(426);
  });
});
