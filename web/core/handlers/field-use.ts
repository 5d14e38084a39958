// A field's value leaving the vault: to the clipboard, typed into the previous window, or sealed to
// another of the user's devices; each use is reported to the service by the audit step.
import { fieldValue } from "../../items";
import { ApiError, sendClip, sendTargets } from "../../service";
import { guardRevoked } from "../account/guard-revoked";
import { auditBriefly } from "../clips/audit-briefly";
import { clearSeconds } from "../clips/clear-seconds";
import { fetchDevices, keptDevices } from "../clips/devices";
import { usableField } from "../clips/usable-field";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { ensureOpen } from "../session/ensure-open";
import { openTouched } from "../session/open-touched";

export interface SendTarget {
  id: string;
  name: string;
  platform: string;
}

const UNNAMED_DEVICE = "Unnamed device";


async function copy(kernel: CoreKernel, message: CoreMessage): Promise<{ clearsIn: number }> {
  const context = await openTouched(kernel);
  const { item, field } = usableField(context, message.id, message.field);
  const seconds = clearSeconds(context.policy);
  const value = fieldValue(item.value, field, kernel.options.now());
  const clipboard = kernel.options.clipboard;
  if (!clipboard) throw new Error("no clipboard");
  await clipboard(value, seconds * 1000);
  await auditBriefly(kernel, context, "item.copy", item.id, field);
  return { clearsIn: seconds };
}

function failureText(failure: unknown): string {
  if (typeof failure === "object" && failure !== null && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

async function typeIn(kernel: CoreKernel, message: CoreMessage): Promise<{ typed: true }> {
  const typeOut = kernel.options.typeOut;
  if (!typeOut) throw new ApiError(400, "bad_request");
  const context = await openTouched(kernel);
  const { item, field } = usableField(context, message.id, message.field);
  try {
    // Worked out inside the typing step: a key that cannot be read counts as typing that could not run.
    await typeOut(fieldValue(item.value, field, kernel.options.now()));
  } catch (failure) {
    const text = failureText(failure);
    if (text === "typing_stopped") {
      // Part of the value may have reached the other window: that is a use.
      await auditBriefly(kernel, context, "item.fill", item.id, field);
      throw new ApiError(409, "typing_stopped");
    }
    throw new ApiError(409, text === "focus_moved" ? "focus_moved" : "no_typing");
  }
  await auditBriefly(kernel, context, "item.fill", item.id, field);
  return { typed: true };
}

async function targets(kernel: CoreKernel): Promise<SendTarget[]> {
  const context = await ensureOpen(kernel);
  const devices = await fetchDevices(kernel, context);
  return sendTargets(devices, context.self.deviceId).map((device) => ({
    id: device.id,
    name: device.name === "" ? UNNAMED_DEVICE : device.name,
    platform: device.platform,
  }));
}

async function send(kernel: CoreKernel, message: CoreMessage): Promise<{ sent: true; to: string }> {
  const context = await openTouched(kernel);
  const { item, field } = usableField(context, message.id, message.field);
  const devices = await keptDevices(kernel, context);
  const target = sendTargets(devices, context.self.deviceId).find((device) => device.id === message.to);
  if (!target) throw new ApiError(404, "no_device");
  const now = kernel.options.now();
  const value = fieldValue(item.value, field, now);
  await guardRevoked(kernel, sendClip(context.http, { sender: context.self, target, itemId: item.id, field, value, now }));
  await auditBriefly(kernel, context, "item.send", item.id, field);
  return { sent: true, to: target.name };
}

export const fieldUseHandlers = { copy, typeIn, targets, send } satisfies HandlerGroup;
