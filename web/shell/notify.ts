// Desktop notifications from the main window through the shell (the freedesktop notification
// service). The quick window holds no right to them; the shell refuses its calls.
import { type BridgeCall, invokeJson, pageBridgeCall } from "./native-call";

export interface DesktopNotification {
  title: string;
  body?: string;
}

export function createNotifier(call: BridgeCall) {
  return async function sendNotification(notification: DesktopNotification): Promise<void> {
    await invokeJson(call, "notify", { title: notification.title, body: notification.body ?? "" });
  };
}

export const sendNotification = createNotifier((message) => pageBridgeCall()(message));
