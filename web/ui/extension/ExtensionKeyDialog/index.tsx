// A plain question in the main window: may this browser extension key receive the vault key?
// Shown while a browser extension waits for its unlock; the answer goes back to the core.
import { useEffect, useRef } from "preact/hooks";

export interface ExtensionKeyQuestion {
  fingerprint: string;
  server: string;
  email: string;
}

export interface ExtensionKeyDialogProps {
  question: ExtensionKeyQuestion;
  onAnswer(approved: boolean): void;
}

export function ExtensionKeyDialog({ question, onAnswer }: ExtensionKeyDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
  }, []);
  return (
    <dialog ref={dialog} class="extension-key" aria-labelledby="extension-key-title" onCancel={() => onAnswer(false)}>
      <h2 id="extension-key-title">Unlock the browser extension?</h2>
      <p>
        A browser extension asks to be unlocked for {question.email} on {question.server}. Allow it only if the
        extension shows this key:
      </p>
      <p class="fingerprint">
        <code>{question.fingerprint}</code>
      </p>
      <div class="actions">
        <button type="button" onClick={() => onAnswer(true)}>
          Allow
        </button>
        <button type="button" class="secondary" onClick={() => onAnswer(false)}>
          Decline
        </button>
      </div>
    </dialog>
  );
}
