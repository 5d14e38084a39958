// The route modules the stand-in serves by default. Each feature adds its own module here.
import type { RouteModule } from "./route";
import { accountRoutes } from "./routes/account";
import { auditRoutes } from "./routes/audit";
import { clipRoutes } from "./routes/clips";
import { deviceRoutes } from "./routes/devices";
import { fileRoutes } from "./routes/files";
import { phoneRoutes } from "./routes/phone";
import { realtimeRoutes } from "./routes/realtime";
import { tenantRoutes } from "./routes/tenant";
import { tokenRoutes } from "./routes/tokens";
import { vaultDataRoutes } from "./routes/vault-data";

export const DEFAULT_MODULES: readonly RouteModule[] = [
  accountRoutes,
  deviceRoutes,
  tokenRoutes,
  realtimeRoutes,
  clipRoutes,
  auditRoutes,
  tenantRoutes,
  phoneRoutes,
  vaultDataRoutes,
  fileRoutes,
];
