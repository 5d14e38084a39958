// A handler group: message types with their handlers, each taking the core's kernel and the whole
// message. The core's table is assembled from the groups listed in handler-groups.ts.
import type { CoreKernel } from "./kernel";
import type { CoreMessage } from "./message";

export type CoreHandler<R = unknown> = (kernel: CoreKernel, message: CoreMessage) => Promise<R>;

export type HandlerGroup = Record<string, CoreHandler>;
