// The organisation's key and signed policy, and the member's sealed tenant pin (opaque here).
import { parseBody, versioned } from "../body";
import { encodeB64u } from "../b64u";
import { fail } from "../errors";
import { done, ok, type RouteModule } from "../route";
import { tenantOf, tenantTables } from "../tenants";

export const tenantRoutes: RouteModule = (state) => {
  const tables = tenantTables(state);
  return [
    {
      method: "GET",
      pattern: "/api/tenant/keys",
      auth: "bearer",
      body: "none",
      handle: ({ caller }) => {
        const tenant = tenantOf(state, caller.account!.id);
        return ok(tenant ? { tenantId: tenant.id, signPublicKey: encodeB64u(tenant.signKeyPair.publicKey) } : null);
      },
    },
    {
      method: "GET",
      pattern: "/api/tenant/policy",
      auth: "bearer",
      body: "none",
      handle: ({ caller }) => {
        const tenant = tenantOf(state, caller.account!.id);
        if (!tenant) fail(404, "no_tenant");
        return ok(tenant.signed);
      },
    },
    {
      method: "GET",
      pattern: "/api/me/tenant-pin",
      auth: "bearer",
      body: "none",
      handle: ({ caller }) => {
        const sealedPin = tables.pins.get(caller.account!.id);
        return ok(sealedPin === undefined ? null : { sealedPin });
      },
    },
    {
      method: "PUT",
      pattern: "/api/me/tenant-pin",
      auth: "bearer",
      body: "json",
      handle: ({ json, caller }) => {
        const { sealedPin } = parseBody(json, { sealedPin: versioned(2) });
        tables.pins.set(caller.account!.id, sealedPin);
        return done();
      },
    },
  ];
};
