// The message and answer shapes of the core's one entry point.

/** A typed message: its `type` and the handler's arguments as further fields. */
export interface CoreMessage {
  type: string;
  [field: string]: unknown;
}

export interface CoreFailure {
  status: number;
  code: string;
}

export type CoreAnswer<T = unknown> = { ok: true; value: T } | { ok: false; error: CoreFailure };

/** One entry of the handler table: takes the whole message, answers the value. */
export type MessageHandler = (message: CoreMessage) => unknown;

/** What the `documents` option answers: a Map, or an object whose own entries are the handlers. */
export type DocumentHandlers = ReadonlyMap<string, MessageHandler> | Readonly<Record<string, MessageHandler>>;
