// A page of the shared widgets alone, for their tests: `__show(scene)` draws them with callbacks
// that record into `__calls`.
import "../../../web/main.css";
import { render } from "preact";
import { vaultArtNames } from "../../../web/items";
import { Breadcrumb, FolderIcon, FolderPlusIcon, FolderTiles, PlusIcon, SettingsIcon } from "../../../web/ui";

export interface WidgetScene {
  trail?: { id: string; label: string }[];
  lead?: string;
  actions?: { label: string; title?: string }[];
  folders?: { id: string; name: string }[];
  counts?: Record<string, number>;
  droppable?: string[];
  over?: string;
  icons?: boolean;
  /** Draws every vault picture as a tile picture. */
  art?: boolean;
}

const calls: [string, string][] = [];
const root = document.getElementById("root")!;

function show(scene: WidgetScene): void {
  const { counts, droppable } = scene;
  render(
    <main>
      {scene.trail && (
        <Breadcrumb
          trail={scene.trail}
          onGo={(id) => calls.push(["go", id])}
          lead={scene.lead ? <span class="lead">{scene.lead}</span> : undefined}
          actions={scene.actions?.map((action) => ({ ...action, onClick: () => calls.push(["action", action.label]) }))}
        />
      )}
      {scene.folders && (
        <FolderTiles
          folders={scene.folders}
          onOpen={(id) => calls.push(["open", id])}
          count={counts ? (id) => counts[id] ?? 0 : undefined}
          drop={
            droppable
              ? (id) => (droppable.includes(id) ? { onDrop: () => calls.push(["drop", id]) } : undefined)
              : undefined
          }
          over={scene.over ?? null}
        />
      )}
      {scene.art && (
        <ul class="vaulttiles">
          {vaultArtNames.map((name) => (
            <li key={name}>
              <button type="button">
                <img class="vaultart" src={`./vault-art/${name}.webp`} alt="" />
                {name.replace(/^vault-\d+-/, "").replace(/-/g, " ")}
              </button>
            </li>
          ))}
        </ul>
      )}
      {scene.icons && (
        <p class="icons">
          <SettingsIcon />
          <PlusIcon />
          <FolderPlusIcon />
          <FolderIcon />
        </p>
      )}
    </main>,
    root,
  );
}

Object.assign(globalThis, { __show: show, __calls: calls });
