// The client core: one object, made once at load, answering typed messages through `handle` and
// offering each handler as a method. Creating it makes no request and reads no store; only the
// `documents` option is called, once, to add the documents handlers.
import { fieldValue } from "../items";
import { ApiError } from "../service";
import { failureOf } from "./answer";
import { unlockForExtension, type ExtensionUnlockAnswer } from "./extension/unlock-for-extension";
import { auditUse } from "./audit";
import type { DocumentsContext } from "./documents-context";
import { CORE_HANDLER_GROUPS, CORE_SETUP, type CoreMethods } from "./handler-groups";
import { createKernel, type CoreKernel, type ReceiveResult } from "./kernel";
import type { CoreAnswer, CoreMessage, DocumentHandlers, MessageHandler } from "./message";
import type { CoreOptions } from "./options";
import { ensureOpen } from "./session/ensure-open";
import { persistUnits } from "./session/persist-units";
import { tick, type TickAnswer } from "./session/tick";

export interface CoreBase {
  /** Answers one message; never fails. */
  handle(message: unknown): Promise<CoreAnswer>;
  tick(): Promise<TickAnswer>;
  receive(): Promise<ReceiveResult[]>;
  unlockForExtension(request: unknown): Promise<ExtensionUnlockAnswer>;
}

/** The core object: `handle`, `tick`, `receive` and one method per message type of the table. */
export type Core = CoreBase & CoreMethods & { readonly [type: string]: unknown };

function documentsContext(kernel: CoreKernel): DocumentsContext {
  const { options } = kernel;
  return {
    ensureOpen: () => ensureOpen(kernel),
    touch: () => persistUnits(kernel),
    ApiError,
    clipboard: async (value, clearAfterMs) => {
      if (!options.clipboard) throw new Error("no clipboard");
      return options.clipboard(value, clearAfterMs);
    },
    audit: (context, action, itemId, field) => auditUse(kernel, context, action, itemId, field),
    now: options.now,
    valueOf: fieldValue,
    onSignOut: (step) => {
      kernel.signOutSteps.push(step);
    },
  };
}

function entriesOf(handlers: DocumentHandlers): Iterable<[string, MessageHandler]> {
  return handlers instanceof Map ? handlers.entries() : Object.entries(handlers as Record<string, MessageHandler>);
}

function isMessage(value: unknown): value is CoreMessage {
  return typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";
}

export function createCore(options: CoreOptions): Core {
  const kernel = createKernel(options);
  for (const setup of CORE_SETUP) setup(kernel);
  const table = new Map<string, MessageHandler>();
  for (const group of CORE_HANDLER_GROUPS) {
    for (const [type, handler] of Object.entries(group)) table.set(type, (message) => handler(kernel, message));
  }
  if (options.documents) {
    for (const [type, handler] of entriesOf(options.documents(documentsContext(kernel)))) {
      if (typeof handler === "function") table.set(type, handler);
    }
  }

  const handle = async (message: unknown): Promise<CoreAnswer> => {
    const handler = isMessage(message) ? table.get(message.type) : undefined;
    if (!handler) return { ok: false, error: { status: 400, code: "bad_request" } };
    try {
      return { ok: true, value: await handler(message as CoreMessage) };
    } catch (error) {
      return { ok: false, error: failureOf(error) };
    }
  };

  const core: Record<string, unknown> = {};
  for (const [type, handler] of table) {
    core[type] = async (args: Record<string, unknown> = {}) => handler({ ...args, type });
  }
  core.handle = handle;
  core.tick = () => tick(kernel);
  core.receive = async () => (kernel.receive ? kernel.receive() : []);
  core.unlockForExtension = (request: unknown) => unlockForExtension(kernel, request);
  return core as Core;
}
