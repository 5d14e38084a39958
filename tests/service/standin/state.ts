// Everything the stand-in keeps: accounts, cookie sessions, devices, tokens and nonces.
// Route modules of later features add their own tables beside these through `extensions`.
import { randomBytes, randomUUID, timingSafeEqual, createHash } from "node:crypto";
import type { Clock } from "./clock";

export interface KdfParams {
  alg: string;
  opslimit: number;
  memlimit: number;
  salt: string;
}

export interface AccountRecord {
  kdf: KdfParams;
  wrappedVmk: string;
  wrappedPrivateKey: string;
  publicKey: string;
}

export interface PhoneSignin {
  mode: string;
  policy: { phoneUsable: boolean };
}

export interface Account {
  id: string;
  email: string;
  authKeyHash: Buffer;
  record: AccountRecord;
  signPublicKey?: string;
  totpSecret: Uint8Array;
  needTotpSetup: boolean;
  phone: boolean;
  phoneRequired: boolean;
  phoneSignin: PhoneSignin;
}

export type SessionStage = "second_step" | "signed_in";

export interface Session {
  id: string;
  userId: string;
  stage: SessionStage;
  expiresAt: number;
}

export interface Device {
  id: string;
  userId: string;
  platform: string;
  encryptedName: string;
  boxPublicKey: string;
  signPublicKey: string;
  certificate: string;
  createdAt: number;
  lastSeenAt: number;
  revokedAt: number | null;
}

export interface TokenSet {
  accessToken: string;
  refreshToken: string;
  accessExpiresAt: number;
}

interface AccessGrant {
  deviceId: string;
  expiresAt: number;
}

interface Nonce {
  deviceId: string;
  expiresAt: number;
}

export interface Lifetimes {
  sessionMs: number;
  accessMs: number;
  nonceMs: number;
}

export const DEFAULT_LIFETIMES: Lifetimes = { sessionMs: 15 * 60_000, accessMs: 15 * 60_000, nonceMs: 60_000 };

export function hashAuthKey(authKey: Uint8Array): Buffer {
  return createHash("sha256").update(authKey).digest();
}

export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && timingSafeEqual(a, b);
}

function opaque(prefix: string): string {
  return prefix + randomBytes(32).toString("base64url");
}

export class ServiceState {
  readonly accounts = new Map<string, Account>();
  readonly sessions = new Map<string, Session>();
  readonly devices = new Map<string, Device>();
  private readonly access = new Map<string, AccessGrant>();
  // refresh token -> device id; exactly one live refresh token per device.
  private readonly refresh = new Map<string, string>();
  private readonly nonces = new Map<string, Nonce>();
  // Per-feature tables of later route modules, keyed by the module's name.
  readonly extensions = new Map<string, unknown>();
  private readonly revokeListeners: ((deviceId: string) => void)[] = [];
  // A fixed secret per service run, for answers that must not reveal whether an e-mail exists.
  readonly secret = randomBytes(32);

  constructor(
    readonly clock: Clock,
    readonly lifetimes: Lifetimes = DEFAULT_LIFETIMES,
  ) {}

  // The table a route module keeps under its name, made on first use.
  extension<T>(name: string, make: () => T): T {
    if (!this.extensions.has(name)) this.extensions.set(name, make());
    return this.extensions.get(name) as T;
  }

  newId(): string {
    return randomUUID();
  }

  addAccount(account: Account): void {
    if (this.accountByEmail(account.email)) throw new Error(`account ${account.email} exists`);
    this.accounts.set(account.id, account);
  }

  accountByEmail(email: string): Account | undefined {
    for (const account of this.accounts.values()) if (account.email === email) return account;
    return undefined;
  }

  account(userId: string): Account {
    const account = this.accounts.get(userId);
    if (!account) throw new Error(`no account ${userId}`);
    return account;
  }

  openSession(userId: string, stage: SessionStage): Session {
    const session = { id: opaque(""), userId, stage, expiresAt: this.clock.now() + this.lifetimes.sessionMs };
    this.sessions.set(session.id, session);
    return session;
  }

  liveSession(id: string): Session | undefined {
    const session = this.sessions.get(id);
    if (!session) return undefined;
    if (session.expiresAt <= this.clock.now()) {
      this.sessions.delete(id);
      return undefined;
    }
    return session;
  }

  devicesOf(userId: string): Device[] {
    return [...this.devices.values()].filter((d) => d.userId === userId);
  }

  // A fresh token set for the device. Its earlier refresh token stops working at once; earlier
  // access tokens run out at their own time, as requests may still be in flight with them.
  issueTokens(deviceId: string): TokenSet {
    for (const [token, owner] of this.refresh) if (owner === deviceId) this.refresh.delete(token);
    const set = {
      accessToken: opaque("at_"),
      refreshToken: opaque("rt_"),
      accessExpiresAt: this.clock.now() + this.lifetimes.accessMs,
    };
    this.access.set(set.accessToken, { deviceId, expiresAt: set.accessExpiresAt });
    this.refresh.set(set.refreshToken, deviceId);
    return set;
  }

  // The device an access token was issued to and whether its time has passed; undefined when unknown.
  accessGrant(token: string): { deviceId: string; expired: boolean } | undefined {
    const grant = this.access.get(token);
    if (!grant) return undefined;
    return { deviceId: grant.deviceId, expired: grant.expiresAt <= this.clock.now() };
  }

  refreshOwner(token: string): string | undefined {
    return this.refresh.get(token);
  }

  // Makes every access token of the device expire now, as if its lifetime had passed.
  expireAccess(deviceId: string): void {
    for (const grant of this.access.values()) if (grant.deviceId === deviceId) grant.expiresAt = this.clock.now();
  }

  issueNonce(deviceId: string): string {
    const now = this.clock.now();
    for (const [old, entry] of this.nonces) if (entry.expiresAt <= now) this.nonces.delete(old);
    const nonce = randomBytes(32).toString("base64url");
    this.nonces.set(nonce, { deviceId, expiresAt: now + this.lifetimes.nonceMs });
    return nonce;
  }

  // One use only: the nonce is gone after this call, whatever the answer.
  takeNonce(nonce: string, deviceId: string): "ok" | "unknown" | "other_device" | "expired" {
    const entry = this.nonces.get(nonce);
    this.nonces.delete(nonce);
    if (!entry) return "unknown";
    if (entry.deviceId !== deviceId) return "other_device";
    if (entry.expiresAt <= this.clock.now()) return "expired";
    return "ok";
  }

  revokeDevice(deviceId: string): void {
    const device = this.devices.get(deviceId);
    if (!device) throw new Error(`no device ${deviceId}`);
    // Its tokens stay known so that every later call can be told "device_revoked".
    if (device.revokedAt !== null) return;
    device.revokedAt = this.clock.now();
    for (const listener of this.revokeListeners) listener(deviceId);
  }

  // Called once for each device removed from now on (the realtime hub closes its sockets).
  onRevoke(listener: (deviceId: string) => void): void {
    this.revokeListeners.push(listener);
  }
}
