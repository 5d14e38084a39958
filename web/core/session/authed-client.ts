// The bearer-token client of one device. Every client of the same server and device shares the
// core's one token holder, so two renewals never spend the same refresh token.
import { authenticatedClient, type HttpClient, type TokenSet } from "../../service";
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";
import type { SelfDevice } from "../unlocked-context";

export function authedClient(kernel: CoreKernel, server: string, self: SelfDevice, tokens: TokenSet): HttpClient {
  const { local } = kernel;
  const holder = kernel.tokenHolders.holder({
    base: server,
    fetch: kernel.options.fetch,
    deviceId: self.deviceId,
    device: self.device,
    tokens,
    onTokens: async (next) => {
      // A renewal that ends after this device was signed out must not bring its tokens back.
      const stored = (await local.get([LOCAL.device]))[LOCAL.device];
      if (isObject(stored) && stored.deviceId === self.deviceId) await local.set({ [LOCAL.tokens]: next });
    },
    readTokens: async () => {
      const stored = (await local.get([LOCAL.tokens]))[LOCAL.tokens];
      return isObject(stored) ? (stored as TokenSet) : null;
    },
  });
  return authenticatedClient(server, kernel.options.fetch, holder);
}
