// The core's ways out of the page (shell commands, requests to the service, the encrypted cache's
// transactions), each counted while under way.
import type { FetchFn } from "../../service";
import type { RecordStore } from "../../vault";
import type { InFlight } from "./in-flight";
import type { ShellInvoke } from "./shell-invoke";

export interface PlatformWays {
  invoke: ShellInvoke;
  fetch: FetchFn;
  cacheStore: RecordStore;
}

function trackedStore(inFlight: InFlight, store: RecordStore): RecordStore {
  return {
    get: (key) => inFlight.track(() => store.get(key)),
    put: (key, value) => inFlight.track(() => store.put(key, value)),
    delete: (key) => inFlight.track(() => store.delete(key)),
    entries: (prefix) => inFlight.track(() => store.entries(prefix)),
    keys: (prefix) => inFlight.track(() => store.keys(prefix)),
    clear: () => inFlight.track(() => store.clear()),
    write: (writes) => inFlight.track(() => store.write(writes)),
  };
}

export function trackedPlatform(inFlight: InFlight, ways: PlatformWays): PlatformWays {
  return {
    invoke: (command, args, options) => inFlight.track(() => ways.invoke(command, args, options)),
    fetch: ((url, init) => inFlight.track(() => ways.fetch(url, init))) as FetchFn,
    cacheStore: trackedStore(inFlight, ways.cacheStore),
  };
}
