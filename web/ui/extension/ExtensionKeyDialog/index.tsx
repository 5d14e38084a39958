// The question put to the user when a browser extension first asks for the vault key: it names the
// account and the extension key's fingerprint, so the user can compare it with what the extension
// shows. A modal dialog, so it sits over whatever screen is up. Only "Allow" approves; "Don't allow",
// Escape or the dialog closing any other way declines, and the first answer is the only one given.
import { useEffect, useRef } from "preact/hooks";
import type { ExtensionKeyQuestion } from "../../../core";
import { serverHost } from "../../account/server-host";

export interface ExtensionKeyDialogProps {
  question: ExtensionKeyQuestion;
  onAnswer(approved: boolean): void;
}

export function ExtensionKeyDialog({ question, onAnswer }: ExtensionKeyDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const answered = useRef(false);
  const answer = (approved: boolean) => {
    if (answered.current) return;
    answered.current = true;
    onAnswer(approved);
  };
  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
  }, []);
  return (
    <dialog
      ref={dialog}
      class="extension-key"
      aria-labelledby="extension-key-title"
      aria-describedby="extension-key-account"
      onCancel={(event) => {
        // Escape: the dialog closes itself; the close below answers.
        event.stopPropagation();
      }}
      onClose={() => answer(false)}
    >
      <h2 id="extension-key-title">Unlock the browser extension?</h2>
      <p id="extension-key-account">
        A browser extension asks to be unlocked for <strong>{question.email}</strong> on {serverHost(question.server)}.
        Allow it only if the extension shows this key:
      </p>
      <p class="fingerprint" aria-label="Key fingerprint">
        <code>{question.fingerprint}</code>
      </p>
      <div class="row">
        <button type="button" onClick={() => answer(true)}>
          Allow
        </button>
        {/* The safe answer has the focus, so a stray Enter does not hand over the vault key. */}
        <button type="button" class="secondary" autofocus onClick={() => answer(false)}>
          Don't allow
        </button>
      </div>
    </dialog>
  );
}
