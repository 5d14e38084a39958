// The Vault tab: the vaults as picture tiles, and inside a vault its lists and file folders, the
// records of a list beside the record view, or a file folder's documents.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { Breadcrumb, FolderTiles } from "../../browse";
import type { VaultTabProps } from "../../frame/screen-props";
import { DocumentsView } from "../../frame/screens";
import { useSaid } from "../../frame/use-said";
import { PlusIcon } from "../../icons";
import { useCallCore } from "../../seam";
import { VaultLocksMenu, useUnitOpener } from "../../settings";
import { VAULT_TOP, foldersOf, noRecordsText, recordCounts, recordsShown, tileVaults, tilesAt, trailTo } from "../model/places";
import type { TreeVault, UnitRow, VaultTree } from "../model/types";
import { type NewFolderKind, NewFolderForm } from "../NewFolderForm";
import { RecordEdit } from "../RecordEdit";
import { RecordList } from "../RecordList";
import { RecordView } from "../RecordView";
import { VaultMenu } from "../VaultMenu";
import { VaultTiles, isShownLocked } from "../VaultTiles";

/** What the detail column shows. */
type Panel = null | { view: "record"; id: string } | { view: "edit"; id: string } | { view: "new" };

// The Passwords and Codes vaults have tabs of their own.
const ownTab = (unit: UnitRow) => unit.name === "Passwords" || unit.name === "Codes";

export function VaultTab({ busy, run }: VaultTabProps) {
  const callCore = useCallCore();
  const [tree, setTree] = useState<VaultTree | null>(null);
  const [units, setUnits] = useState<UnitRow[]>([]);
  const [vaultId, setVaultId] = useState<string | null>(null);
  const [folderId, setFolderId] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [panel, setPanel] = useState<Panel>(null);
  const { said, setSaid } = useSaid();
  const [creating, setCreating] = useState<NewFolderKind | null>(null);
  const [newName, setNewName] = useState("");
  const shown = useRef(true);

  const load = useCallback(async (): Promise<boolean> => {
    const answer = await run(async () => {
      const treeAnswer = await callCore<VaultTree>("vaultTree");
      const unitAnswer = await callCore<UnitRow[]>("units");
      return { treeAnswer, unitAnswer };
    });
    if (!answer || !shown.current) return false;
    setTree(answer.treeAnswer);
    setUnits(answer.unitAnswer);
    return true;
  }, [run, callCore]);

  useEffect(() => {
    shown.current = true;
    void load();
    // A sync outside `run`: when it answers, what it brought is shown; a failure is ignored.
    callCore("sync").then(
      () => shown.current && void load(),
      () => undefined,
    );
    return () => {
      shown.current = false;
    };
  }, []);

  const choose = (id: string | null) => {
    setVaultId(id);
    setFolderId(null);
    setPanel(null);
    setSaid(null);
    setSearch("");
    setCreating(null);
    setNewName("");
  };

  const opener = useUnitOpener({
    run,
    busy,
    onChanged: (rows) => (rows ? setUnits(rows) : void load()),
    onOpened: (unitId) => {
      void load();
      choose(unitId);
    },
  });

  const unitsById = useMemo(() => new Map(units.map((unit) => [unit.id, unit])), [units]);
  const vaultFolders = useMemo(() => (tree && vaultId !== null ? foldersOf(tree, vaultId) : []), [tree, vaultId]);
  const counts = useMemo(() => recordCounts(vaultFolders, tree?.items ?? []), [vaultFolders, tree]);

  if (!tree) return <p class="muted">Loading…</p>;

  const vault = vaultId === null ? undefined : tree.vaults.find((v) => v.id === vaultId);
  // A vault locked from the locks menu while shown (or gone after a sync) leaves for the tiles.
  if (!vault || unitsById.get(vault.id)?.closed === true) {
    const press = (tile: TreeVault) => {
      const unit = unitsById.get(tile.id);
      if (unit && isShownLocked(tile, unit)) opener.start(unit);
      else choose(tile.id);
    };
    return <VaultTiles vaults={tileVaults(tree)} units={unitsById} onPress={press} opener={opener.form} />;
  }

  const unit = unitsById.get(vault.id);
  const current = folderId === null ? undefined : vaultFolders.find((folder) => folder.id === folderId);
  const at = current?.id ?? null;
  const records = recordsShown(vaultFolders, tree.items, at, search);
  const inFileFolder = current?.kind === "folder";

  const goTo = (id: string | null) => {
    setFolderId(id);
    setPanel(null);
    setSaid(null);
  };
  const startCreating = (kind: NewFolderKind) => {
    setCreating(kind);
    setNewName("");
  };
  const createFolder = async () => {
    if (!creating) return;
    const where = current ? { parentId: current.id } : { vaultId: vault.id };
    const made = await run(() => callCore<{ id: string }>("vaultFolderCreate", { name: newName, kind: creating, ...where }));
    if (!made) return;
    setCreating(null);
    setNewName("");
    await load();
    goTo(made.id);
  };
  const saved = (id: string) => {
    void load();
    setPanel({ view: "record", id });
  };

  return (
    <div class="browse vault-tab">
      <div class="browsemain">
        <div class="vaulttop">
          <VaultLocksMenu
            run={run}
            busy={busy}
            current={vault.name}
            skip={ownTab}
            onChanged={() => void load()}
            onPick={(picked) => choose(picked.id)}
          />
          {unit && (
            <VaultMenu
              key={vault.id}
              name={vault.name}
              unit={unit}
              run={run}
              busy={busy}
              onUnits={setUnits}
              onLocked={() => {
                void load();
                choose(null);
              }}
            />
          )}
        </div>
        <Breadcrumb
          lead={
            <button type="button" class="link" onClick={() => choose(null)}>
              All vaults
            </button>
          }
          trail={trailTo(vault.name, vaultFolders, at)}
          onGo={(id) => goTo(id === VAULT_TOP ? null : id)}
          actions={
            creating
              ? []
              : [
                  { label: "New list", onClick: () => startCreating("list") },
                  { label: "New file folder", onClick: () => startCreating("folder") },
                ]
          }
        />
        <FolderTiles folders={tilesAt(vaultFolders, at)} onOpen={goTo} count={(id) => counts.get(id) ?? 0} />
        {creating && (
          <NewFolderForm
            kind={creating}
            place={current ? `Inside ${current.name}` : `In ${vault.name}`}
            name={newName}
            setName={setNewName}
            busy={busy}
            onCreate={() => void createFolder()}
            onCancel={() => setCreating(null)}
          />
        )}
        {inFileFolder && current ? (
          <DocumentsView key={current.id} folder={{ id: current.id, path: current.name, canEdit: current.canEdit }} busy={busy} run={run} />
        ) : (
          <section class="results" aria-label="Items">
            <div class="toolbar">
              <input
                type="search"
                placeholder="Search this vault"
                aria-label="Search"
                value={search}
                onInput={(event) => setSearch(event.currentTarget.value)}
              />
              {current?.kind === "list" && current.canEdit && (
                <button
                  type="button"
                  onClick={() => {
                    setSaid(null);
                    setPanel({ view: "new" });
                  }}
                >
                  <PlusIcon />
                  New item
                </button>
              )}
            </div>
            {said && <p class="status small">{said}</p>}
            <h2>
              {current?.name ?? vault.name} <span class="count">{records.length}</span>
            </h2>
            {records.length === 0 ? (
              <p class="muted">{noRecordsText(at, search)}</p>
            ) : (
              <RecordList
                items={records}
                openId={panel && panel.view !== "new" ? panel.id : null}
                onOpen={(id) => {
                  setSaid(null);
                  setPanel({ view: "record", id });
                }}
              />
            )}
          </section>
        )}
      </div>
      <section class="detail" aria-label="Details">
        {panel === null ? (
          <p class="muted">{inFileFolder ? "Files in this folder are listed in the middle." : "Pick an item to see or change it."}</p>
        ) : panel.view === "record" ? (
          <RecordView
            key={panel.id}
            id={panel.id}
            busy={busy}
            run={run}
            said={said}
            setSaid={setSaid}
            edit={() => setPanel({ view: "edit", id: panel.id })}
            gone={() => {
              setPanel(null);
              void load();
            }}
          />
        ) : panel.view === "edit" ? (
          <RecordEdit
            key={`edit:${panel.id}`}
            id={panel.id}
            folderId={current?.id ?? ""}
            busy={busy}
            run={run}
            done={saved}
            cancel={() => setPanel({ view: "record", id: panel.id })}
          />
        ) : (
          <RecordEdit key="new" type="note" folderId={current?.id ?? ""} busy={busy} run={run} done={saved} cancel={() => setPanel(null)} />
        )}
      </section>
    </div>
  );
}
