// The route modules the stand-in serves by default. Each feature adds its own module here.
import type { RouteModule } from "./route";
import { accountRoutes } from "./routes/account";
import { deviceRoutes } from "./routes/devices";
import { tokenRoutes } from "./routes/tokens";

export const DEFAULT_MODULES: readonly RouteModule[] = [accountRoutes, deviceRoutes, tokenRoutes];
