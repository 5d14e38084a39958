// The relay's table: clips waiting for their target device, each handed out once, and the ids
// already relayed, so a clip posted again is refused rather than delivered twice.
import type { ServiceState } from "./state";

export interface StoredClip {
  id: string;
  fromDeviceId: string;
  toDeviceId: string;
  sealed: string;
  signature: string;
}

export class ClipRelay {
  private readonly waiting = new Map<string, StoredClip[]>();
  private readonly relayed = new Set<string>();

  has(id: string): boolean {
    return this.relayed.has(id);
  }

  put(clip: StoredClip): void {
    this.relayed.add(clip.id);
    this.inject(clip);
  }

  // Queues an envelope as it stands, without any check: for scenarios where the relay misbehaves
  // (a clip delivered twice, one from a device the receiver does not know).
  inject(clip: StoredClip): void {
    const queue = this.waiting.get(clip.toDeviceId) ?? [];
    queue.push({ ...clip });
    this.waiting.set(clip.toDeviceId, queue);
  }

  // Every clip waiting for the device, in arrival order; they are gone afterwards.
  take(deviceId: string): StoredClip[] {
    const queue = this.waiting.get(deviceId) ?? [];
    this.waiting.delete(deviceId);
    return queue;
  }

  waitingFor(deviceId: string): number {
    return this.waiting.get(deviceId)?.length ?? 0;
  }
}

export function clipRelay(state: ServiceState): ClipRelay {
  return state.extension("clips", () => new ClipRelay());
}
