// The state the core object holds itself, beside its two stores: the options with their defaults,
// the one token holder per account, the open session and the opening under way. Every core
// operation takes this kernel; handler groups reach the core only through it.
import { createTokenHolders, type TokenHolders } from "../service";
import type { CoreOptions, KeyValueStore } from "./options";
import type { UnlockedContext } from "./unlocked-context";

export type ReceiveResult = { copied: string } | { refused: string };

export interface ResolvedOptions extends CoreOptions {
  now: () => number;
  platform: string;
  deviceName: string;
  focused: () => boolean;
}

export interface CoreKernel {
  readonly options: ResolvedOptions;
  readonly local: KeyValueStore;
  readonly session: KeyValueStore;
  readonly tokenHolders: TokenHolders;
  context: UnlockedContext | null;
  opening: Promise<UnlockedContext> | null;
  /** Counts the ends of sessions (lock, sign-out): an opening begun before one may not install itself. */
  epoch: number;
  ticking: Promise<"locked" | "open"> | null;
  /** Takes in what other devices sent; set by the handler group that owns received clips. */
  receive: (() => Promise<ReceiveResult[]>) | null;
  /** Steps run at every sign-out, registered by the documents handlers (they wipe open copies). */
  signOutSteps: (() => Promise<void> | void)[];
  /** Told after the vault client's view or outbox changed; set by the handler group that moves items. */
  vaultChanged: (() => void) | null;
}

export function createKernel(options: CoreOptions): CoreKernel {
  const resolved: ResolvedOptions = {
    ...options,
    now: options.now ?? (() => Date.now()),
    platform: options.platform ?? "desktop",
    deviceName: options.deviceName ?? "Corvanith desktop",
    focused: options.focused ?? (() => true),
  };
  return {
    options: resolved,
    local: options.local,
    session: options.session,
    tokenHolders: createTokenHolders(),
    context: null,
    opening: null,
    epoch: 0,
    ticking: null,
    receive: null,
    signOutSteps: [],
    vaultChanged: null,
  };
}
