// The question about an edited copy: put it back as a new version, leave it for later, or (for a
// copy the app made) throw the changes away.
import type { EditedCopy } from "../use-copy-watch";

export interface ChangeQuestionProps {
  copy: EditedCopy;
  busy: boolean;
  onSave: () => void;
  onLater: () => void;
  onDiscard: () => void;
}

export function ChangeQuestion({ copy, busy, onSave, onLater, onDiscard }: ChangeQuestionProps) {
  return (
    <div class="status small change-question" role="alert">
      <p>
        <strong>{copy.name}</strong> was changed. Save your changes to the vault?
      </p>
      <div class="row">
        <button type="button" disabled={busy} onClick={onSave}>
          Save changes
        </button>
        <button type="button" class="secondary" onClick={onLater}>
          Not now
        </button>
        {copy.kind === "copy" && (
          <button type="button" class="link danger" onClick={onDiscard}>
            Discard changes
          </button>
        )}
      </div>
    </div>
  );
}
