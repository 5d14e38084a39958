// How many versions the folder keeps of each file: a choice from 1 to 10, or a sentence when the
// folder may not be changed.
import { keepsSentence } from "../document-texts";

const CHOICES = Array.from({ length: 10 }, (_, i) => i + 1);

export interface KeepLineProps {
  keep: number;
  canChange: boolean;
  busy: boolean;
  /** Answers whether the keep was changed; when not, the choice shows the folder's keep again. */
  onChoose: (keep: number) => Promise<boolean>;
}

export function KeepLine({ keep, canChange, busy, onChoose }: KeepLineProps) {
  if (!canChange) return <p class="keep small muted">{keepsSentence(keep)}</p>;
  return (
    <p class="keep small">
      Versions kept of each file:{" "}
      <select
        aria-label="Versions kept"
        value={String(keep)}
        disabled={busy}
        onChange={(event) => {
          const select = event.currentTarget;
          void onChoose(Number(select.value)).then((changed) => {
            if (!changed) select.value = String(keep);
          });
        }}
      >
        {CHOICES.map((n) => (
          <option key={n} value={String(n)}>
            {n === 1 ? "1 (only the latest)" : String(n)}
          </option>
        ))}
      </select>
    </p>
  );
}
