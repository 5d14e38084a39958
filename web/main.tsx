// Only the main page derives keys, so the key-derivation worker module lands in this entry script,
// which doubles as the worker's entry (no extra script file); the quick page never loads libsodium.
import "./crypto/kdf-worker";
import "./main.css";
import { render } from "preact";
import { createNotifyUser, shellInvoke, startDesktopApp } from "./core";
import type { FetchFn } from "./service";
import { sendNotification, shell, shellFetch } from "./shell";
import { DesktopRoot, dialogAsker, frameShell } from "./ui";

// Loaded as the key-derivation worker, this script only answers derivations (kdf-worker above).
if (typeof document !== "undefined") startMainPage();

function startMainPage(): void {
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
  // Only a page driven by WebDriver sees this, and only a test build lets WebDriver drive the program:
  // the whole-program scenarios reach the core the way the screens do.
  if (navigator.webdriver) Object.defineProperty(globalThis, "__corvanithCallCore", { value: app.callCore });

  const root = document.getElementById("root");
  if (root) {
    render(
      <DesktopRoot
        seam={{ callCore: app.callCore, onLockChange: app.onLockChange, shell: frameShell(shell), now: () => Date.now() }}
      />,
      root,
    );
  }
}
