// Both pages load the key-derivation worker module, so it lands in the shared script that doubles as
// the worker's entry (no extra script file).
import "./crypto/kdf-worker";
import "./main.css";
import { render } from "preact";
import { createNotifyUser, shellInvoke, startDesktopApp } from "./core";
import type { FetchFn } from "./service";
import { sendNotification, shell, shellFetch } from "./shell";
import { DesktopRoot, dialogAsker, frameShell } from "./ui";

// Entry of the main window: the one core of the program first (creating it sends nothing and reads
// nothing, so the first paint does not wait for it), then the frame over callCore.
const notifyUser = createNotifyUser({
  permission: () => (typeof Notification === "function" ? Notification.permission : "default"),
  // The shell's notification service serves the main window; the permission table says so.
  allowed: async () => true,
  request: async () => (typeof Notification === "function" ? Notification.requestPermission() : "denied"),
  show: (title, body) => sendNotification({ title, body }),
});

const app = startDesktopApp({
  invoke: shellInvoke(shell),
  // The request layer hands bodies as text or bytes, both of which the shell's fetch sends as given.
  fetch: shellFetch as unknown as FetchFn,
  notify: notifyUser,
  events: shell,
  window: shell,
});
app.setExtensionAsker(dialogAsker(document));

const root = document.getElementById("root");
if (root) {
  render(
    <DesktopRoot
      seam={{ callCore: app.callCore, onLockChange: app.onLockChange, shell: frameShell(shell), now: () => Date.now() }}
    />,
    root,
  );
}
