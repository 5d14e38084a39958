// The folder block of the Codes tab: where you are, the folder tiles with counts and drops,
// and the new-folder form.
import { useState } from "preact/hooks";
import type { CodeList } from "../../../core";
import { Breadcrumb, FolderTiles, type Crumb, type CrumbAction, type DropHandlers } from "../../browse";
import { ancestry, DRAG_TYPE, tilesOf, type Place } from "../listing";
import { Form } from "../../controls";

export interface CodeFoldersProps {
  place: Place;
  folders: readonly CodeList[];
  counts: ReadonlyMap<string, number>;
  total: number;
  canCreate: boolean;
  busy: boolean;
  onGo: (place: Place) => void;
  onDrop: (folderId: string, data: string) => void;
  onCreate: (name: string) => Promise<boolean>;
}

// Crumb and tile ids of the two places that are not folders (folder ids never start with a colon).
const ALL = ":all";
const HOME = ":home";

function trailOf(place: Place, folders: readonly CodeList[]): Crumb[] {
  const trail: Crumb[] = [{ id: HOME, label: "Codes" }];
  if (place === "all") trail.push({ id: ALL, label: "All" });
  else if (typeof place === "object") {
    for (const folder of ancestry(folders, place.folder)) trail.push({ id: folder.id, label: folder.name });
  }
  return trail;
}

function placeOf(id: string): Place {
  return id === HOME ? "home" : id === ALL ? "all" : { folder: id };
}

export function CodeFolders(props: CodeFoldersProps) {
  const { place, folders, counts, total, canCreate, busy, onGo, onDrop, onCreate } = props;
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState("");
  const [over, setOver] = useState<string | null>(null);
  const chosen = typeof place === "object" ? folders.find((folder) => folder.id === place.folder) : undefined;

  const actions: CrumbAction[] =
    !creating && canCreate
      ? [{ label: "New folder", title: chosen ? `New folder inside ${chosen.name}` : "New folder", onClick: () => setCreating(true) }]
      : [];
  const tiles = [...(place === "home" ? [{ id: ALL, name: "All" }] : []), ...tilesOf(folders, place)];
  const editable = new Set(folders.filter((folder) => folder.canEdit).map((folder) => folder.id));

  const drop = (id: string): DropHandlers | undefined => {
    if (!editable.has(id)) return undefined;
    const carries = (event: DragEvent) => event.dataTransfer?.types.includes(DRAG_TYPE) === true;
    return {
      onDragOver: (event) => {
        if (!carries(event)) return;
        event.preventDefault();
        setOver(id);
      },
      onDragLeave: () => setOver((current) => (current === id ? null : current)),
      onDrop: (event) => {
        event.preventDefault();
        setOver(null);
        onDrop(id, event.dataTransfer?.getData(DRAG_TYPE) ?? "");
      },
    };
  };

  const create = async () => {
    if (name.trim() === "") return;
    if (await onCreate(name)) {
      setName("");
      setCreating(false);
    }
  };

  return (
    <div aria-label="Code folders" role="group">
      <Breadcrumb trail={trailOf(place, folders)} onGo={(id) => onGo(placeOf(id))} actions={actions} />
      {creating && (
        <Form
          class="row"
          aria-label="New folder"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          <input
            aria-label="Folder name"
            placeholder="Folder name"
            required
            autoFocus
            value={name}
            onInput={(event) => setName(event.currentTarget.value)}
          />
          <button type="submit" disabled={busy || name.trim() === ""}>
            Create
          </button>
          <button
            type="button"
            class="secondary"
            onClick={() => {
              setCreating(false);
              setName("");
            }}
          >
            Cancel
          </button>
        </Form>
      )}
      <FolderTiles
        folders={tiles}
        onOpen={(id) => onGo(placeOf(id))}
        count={(id) => (id === ALL ? total : (counts.get(id) ?? 0))}
        drop={drop}
        over={over}
      />
    </div>
  );
}
