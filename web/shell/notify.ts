// Desktop notifications from the main window through the shell (the freedesktop notification
// service). The quick window holds no right to them; the shell refuses its calls with ShellError.
import { Shell, shell as pageShell } from "./bridge";

export interface DesktopNotification {
  title: string;
  body?: string;
}

export function createNotifier(shell: Shell) {
  return async function sendNotification(notification: DesktopNotification): Promise<void> {
    await shell.invoke("notify", { title: notification.title, body: notification.body ?? "" });
  };
}

export const sendNotification = createNotifier(pageShell);
