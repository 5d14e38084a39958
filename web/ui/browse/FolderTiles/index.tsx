// The lists (folders) of the current place, as a row of buttons.
import type { JSX } from "preact";
import { FolderIcon } from "../../icons";

export interface FolderTile {
  id: string;
  name: string;
}

/** The drag handlers a folder button takes when it can receive a drop. */
export type DropHandlers = Pick<JSX.HTMLAttributes<HTMLButtonElement>, "onDragOver" | "onDragLeave" | "onDrop">;

export interface FolderTilesProps {
  folders: readonly FolderTile[];
  onOpen: (id: string) => void;
  count?: (id: string) => number;
  drop?: (id: string) => DropHandlers | undefined;
  over?: string | null;
}

export function FolderTiles({ folders, onOpen, count, drop, over }: FolderTilesProps) {
  if (folders.length === 0) return null;
  return (
    <ul class="foldericons" aria-label="Lists">
      {folders.map((folder) => (
        <li key={folder.id}>
          <button
            type="button"
            class={folder.id === over ? "over" : undefined}
            onClick={() => onOpen(folder.id)}
            {...(drop?.(folder.id) ?? {})}
          >
            <FolderIcon />
            {folder.name}
            {count && <span class="count">{count(folder.id)}</span>}
          </button>
        </li>
      ))}
    </ul>
  );
}
