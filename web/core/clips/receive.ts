// Taking in what other devices sent to this one: each accepted value goes to the clipboard with a
// notification, each refused message gives a warning. One pass at a time per core: a caller that
// comes while a pass runs (the realtime event and the tick) joins it, so the replay guard's list is
// read and stored by one pass only and no entry of it is lost.
import { receiveClips, type ReceivedClip } from "../../service";
import { guardRevoked } from "../account/guard-revoked";
import type { CoreKernel, ReceiveResult } from "../kernel";
import { titleOf } from "../passwords/rows";
import { ensureOpen } from "../session/ensure-open";
import { SESSION, isObject } from "../store-keys";
import type { UnlockedContext } from "../unlocked-context";
import { clearSeconds } from "./clear-seconds";
import { fetchDevices, keptDevices } from "./devices";

/** How long a taken-in message id is remembered against replays. */
export const SEEN_MS = 300_000;

interface SeenEntry {
  id: string;
  at: number;
}

const FIELD_LABELS: Readonly<Record<string, string>> = { totp: "One-time code", password: "Password", username: "Username" };

const running = new WeakMap<CoreKernel, Promise<ReceiveResult[]>>();

export function receive(kernel: CoreKernel): Promise<ReceiveResult[]> {
  const current = running.get(kernel);
  if (current) return current;
  const pass = receivePass(kernel).finally(() => running.delete(kernel));
  running.set(kernel, pass);
  return pass;
}

function seenEntries(stored: unknown, now: number): SeenEntry[] {
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (entry): entry is SeenEntry =>
      isObject(entry) && typeof entry.id === "string" && typeof entry.at === "number" && now - entry.at < SEEN_MS,
  );
}

async function receivePass(kernel: CoreKernel): Promise<ReceiveResult[]> {
  const { session, options } = kernel;
  if (!isObject((await session.get([SESSION.unlocked]))[SESSION.unlocked])) return [];
  const context = await ensureOpen(kernel);
  const now = options.now();
  const kept = seenEntries((await session.get([SESSION.seen]))[SESSION.seen], now);
  const seen = new Set(kept.map((entry) => entry.id));
  const before = new Set(seen);
  const devices = await keptDevices(kernel, context);
  const received = await guardRevoked(
    kernel,
    receiveClips(context.http, {
      self: context.self,
      vmk: context.keys.vmk,
      devices,
      refreshDevices: () => fetchDevices(kernel, context),
      seen,
      now,
    }),
  );
  const added = [...seen].filter((id) => !before.has(id)).map((id) => ({ id, at: now }));
  await session.set({ [SESSION.seen]: [...kept, ...added] });
  return takeIn(kernel, context, received, now);
}

async function takeIn(kernel: CoreKernel, context: UnlockedContext, received: ReceivedClip[], now: number): Promise<ReceiveResult[]> {
  const { clipboard, notify } = kernel.options;
  const seconds = clearSeconds(context.policy);
  const results: ReceiveResult[] = [];
  for (const [index, entry] of received.entries()) {
    if ("error" in entry) {
      const named = entry.from.name === "" ? "" : ` (${entry.from.name})`;
      await notify?.({
        id: `refused-${now}-${index}`,
        title: "Something sent to Corvanith here was refused",
        message: `It did not come from one of your devices${named}, or it could not be checked.`,
      });
      results.push({ refused: entry.error });
      continue;
    }
    const item = context.client.items().find((candidate) => candidate.id === entry.itemId && candidate.error === undefined);
    const title = item ? titleOf(item.value) : "an item";
    const label = FIELD_LABELS[entry.field] ?? "A field";
    if (!clipboard) throw new Error("no clipboard");
    await clipboard(entry.value, seconds * 1000);
    await notify?.({
      id: `copied-${entry.ts}`,
      title: `${label} copied`,
      message: `From ${entry.from.name === "" ? "another device" : entry.from.name}: ${title}. Cleared in ${seconds} s.`,
    });
    results.push({ copied: entry.field });
  }
  return results;
}
