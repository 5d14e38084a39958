// The page's asker for browser-extension keys: one dialog at a time in a root of its own, so the
// frame below keeps its state while the question is open. Questions that arrive meanwhile wait.
import { render } from "preact";
import type { ExtensionKeyQuestion } from "../../core";
import { ExtensionKeyDialog } from "./ExtensionKeyDialog";

export function dialogAsker(document: Document) {
  let queue: Promise<unknown> = Promise.resolve();
  const askOne = (question: ExtensionKeyQuestion) =>
    new Promise<boolean>((resolve) => {
      const host = document.createElement("div");
      document.body.append(host);
      const answer = (approved: boolean) => {
        render(null, host);
        host.remove();
        resolve(approved);
      };
      render(<ExtensionKeyDialog question={question} onAnswer={answer} />, host);
    });
  return (question: ExtensionKeyQuestion): Promise<boolean> => {
    const asked = queue.then(() => askOne(question));
    queue = asked.catch(() => undefined);
    return asked;
  };
}
