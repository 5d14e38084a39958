// One token holder per stored token set. Every authenticated client of the same server and
// device (the unlock check, the open session) must share it: two holders renewing from the same
// stored refresh token would race, the service would refuse the second, and the user would be
// signed out for nothing.
import { createTokenAuth, type TokenAuth, type TokenAuthOptions } from "./token-auth";

export interface TokenHolders {
  // The holder of this server and device, made from the options on first use.
  holder(options: TokenAuthOptions): TokenAuth;
  // Drops every holder (at lock and sign-out: a holder keeps the device's signing key).
  forget(): void;
}

export function createTokenHolders(): TokenHolders {
  const holders = new Map<string, TokenAuth>();
  return {
    holder(options) {
      const key = `${options.base ?? ""}\n${options.deviceId}`;
      let holder = holders.get(key);
      if (!holder) {
        holder = createTokenAuth(options);
        holders.set(key, holder);
      }
      return holder;
    },
    forget() {
      holders.clear();
    },
  };
}
