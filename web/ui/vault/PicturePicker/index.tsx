// The fourteen vault pictures to choose from, the current one marked pressed.
import { vaultArtNames } from "../../../items";
import { vaultArtLabel } from "../model/vault-art";
import { VaultPicture } from "../VaultPicture";

export interface PicturePickerProps {
  current: string;
  busy: boolean;
  /** A picture's name, or "" for the default picture. */
  onPick(name: string): void;
  onCancel(): void;
}

export function PicturePicker({ current, busy, onPick, onCancel }: PicturePickerProps) {
  return (
    <div role="group" aria-label="Pick a picture" class="vaultpanel">
      <ul class="vaulttiles">
        {vaultArtNames.map((name) => (
          <li key={name}>
            <button type="button" aria-label={vaultArtLabel(name)} aria-pressed={name === current} disabled={busy} onClick={() => onPick(name)}>
              <VaultPicture picture={name} />
            </button>
          </li>
        ))}
      </ul>
      <div class="row">
        <button type="button" class="link" disabled={busy} onClick={() => onPick("")}>
          Use the default picture
        </button>
        <button type="button" class="link" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
