// The realtime hub: one-time tickets bound to a device, the WebSocket connections of each device,
// and the messages {t} pushed to them. Other modules push through `realtimeHub(state)`.
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import { fail } from "./errors";
import type { ServiceState } from "./state";

export const TICKET_LIFETIME_MS = 30_000;
/** The close code that tells a device it has been removed. */
export const REVOKED_CLOSE_CODE = 4001;

interface Ticket {
  deviceId: string;
  expiresAt: number;
}

export interface PushedMessage {
  deviceId: string;
  t: string;
}

export class RealtimeHub {
  private readonly tickets = new Map<string, Ticket>();
  private readonly sockets = new Map<string, Set<WebSocket>>();
  private readonly server = new WebSocketServer({ noServer: true });
  // Every message pushed to an open socket, in order.
  readonly pushed: PushedMessage[] = [];

  constructor(private readonly state: ServiceState) {
    state.onRevoke((deviceId) => this.revoked(deviceId));
  }

  issueTicket(deviceId: string): string {
    const now = this.state.clock.now();
    for (const [old, ticket] of this.tickets) if (ticket.expiresAt <= now) this.tickets.delete(old);
    const ticket = randomBytes(32).toString("base64url");
    this.tickets.set(ticket, { deviceId, expiresAt: now + TICKET_LIFETIME_MS });
    return ticket;
  }

  // Spends the ticket (one use, whatever the outcome) and answers its live device, or fails.
  takeTicket(ticket: string | null): string {
    const entry = ticket === null ? undefined : this.tickets.get(ticket);
    if (ticket !== null) this.tickets.delete(ticket);
    if (!entry) fail(401, "bad_ticket");
    if (entry.expiresAt <= this.state.clock.now()) fail(401, "ticket_expired");
    const device = this.state.devices.get(entry.deviceId);
    if (!device || device.revokedAt !== null) fail(401, "device_revoked");
    return device.id;
  }

  accept(deviceId: string, request: IncomingMessage, socket: Duplex, head: Buffer): Promise<void> {
    return new Promise((resolve) => {
      this.server.handleUpgrade(request, socket, head, (ws) => {
        const set = this.sockets.get(deviceId) ?? new Set<WebSocket>();
        set.add(ws);
        this.sockets.set(deviceId, set);
        ws.on("close", () => set.delete(ws));
        ws.on("error", () => {});
        this.send(deviceId, "hello", ws);
        resolve();
      });
    });
  }

  // Pushes {t} to every open socket of the device; answers how many got it.
  push(deviceId: string, t: string): number {
    let count = 0;
    for (const ws of this.sockets.get(deviceId) ?? []) if (this.send(deviceId, t, ws)) count += 1;
    return count;
  }

  // Pushes {t} to every device of the account, except the one that caused it.
  pushAccount(userId: string, t: string, exceptDeviceId?: string): number {
    let count = 0;
    for (const device of this.state.devicesOf(userId)) {
      if (device.id !== exceptDeviceId && device.revokedAt === null) count += this.push(device.id, t);
    }
    return count;
  }

  // Sends a raw frame as it stands (for tests of malformed messages).
  pushRaw(deviceId: string, data: string | Uint8Array): void {
    for (const ws of this.sockets.get(deviceId) ?? []) ws.send(data, { binary: typeof data !== "string" });
  }

  // Closes the device's sockets as a network fault or a restart would.
  disconnect(deviceId: string, code = 1001): void {
    for (const ws of this.sockets.get(deviceId) ?? []) ws.close(code);
  }

  openCount(deviceId: string): number {
    return [...(this.sockets.get(deviceId) ?? [])].filter((ws) => ws.readyState === ws.OPEN).length;
  }

  private send(deviceId: string, t: string, ws: WebSocket): boolean {
    if (ws.readyState !== ws.OPEN) return false;
    ws.send(JSON.stringify({ t }));
    this.pushed.push({ deviceId, t });
    return true;
  }

  private revoked(deviceId: string): void {
    for (const ws of this.sockets.get(deviceId) ?? []) {
      this.send(deviceId, "device.revoked", ws);
      ws.close(REVOKED_CLOSE_CODE);
    }
  }
}

export function realtimeHub(state: ServiceState): RealtimeHub {
  return state.extension("realtime", () => new RealtimeHub(state));
}
