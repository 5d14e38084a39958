// Desktop notifications for the core. The page's permission decides when it is already decided;
// otherwise the shell's notification service is asked. A refused notification is dropped quietly.

export interface NotifyUserDeps {
  /** The page's current permission: "granted", "denied" or "default" (undecided). */
  permission(): NotificationPermission;
  /** The shell's notification service: is it allowed? */
  allowed(): Promise<boolean>;
  request(): Promise<NotificationPermission>;
  show(title: string, body: string): Promise<void>;
}

export function createNotifyUser(deps: NotifyUserDeps) {
  return async function notifyUser(notice: { title: string; message: string }): Promise<void> {
    try {
      const decided = deps.permission();
      let allowed = decided === "default" ? await deps.allowed() : decided === "granted";
      if (!allowed) allowed = (await deps.request()) === "granted";
      if (allowed) await deps.show(notice.title, notice.message);
    } catch {
      // A notification that may not be shown is simply not shown.
    }
  };
}
