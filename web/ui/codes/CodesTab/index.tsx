// The Codes tab: live one-time codes by place (favourites, all, a folder), search, folders with
// drops, and the add panel.
import { useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { CodesTabProps } from "../../frame";
import { useCallCore } from "../../seam";
import { AddPanel } from "../AddPanel";
import { BusyContext, BusyFlag } from "../busy-flag";
import type { CardActions } from "../card-actions";
import { CodeCards } from "../CodeCards";
import { CodeFolders } from "../CodeFolders";
import { countsBelow, draggedIds, emptyText, folderPath, listedRows, placeShown, plural, type Place } from "../listing";
import type { MoveChoice } from "../MoveSelect";
import { SearchBar } from "../SearchBar";
import type { CardRow } from "../shown-list";
import { useCodeList } from "../use-code-list";

const NO_CHOICES: readonly MoveChoice[] = [];

export function CodesTab({ busy, run }: CodesTabProps) {
  const callCore = useCallCore();
  const { list, live, load } = useCodeList(run);
  const [chosen, setChosen] = useState<Place>("home");
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [busyFlag] = useState(() => new BusyFlag());
  useLayoutEffect(() => busyFlag.set(busy), [busyFlag, busy]);

  const rows = list?.cards;
  const folders = useMemo(() => list?.folders ?? [], [list]);
  const place = placeShown(chosen, folders);
  const searching = search.trim() !== "";
  const listed = useMemo(() => listedRows(rows ?? [], place, search), [rows, place, search]);
  const counts = useMemo(() => countsBelow(rows ?? [], folders), [rows, folders]);

  // Move choices per folder a code is in, kept stable between ticks so cards need not redraw.
  const choicesByFolder = useMemo(() => {
    const editable = folders.filter((folder) => folder.canEdit).map((folder) => ({ id: folder.id, path: folderPath(folders, folder.id) }));
    const cache = new Map<string, readonly MoveChoice[]>();
    return (folderId: string): readonly MoveChoice[] => {
      let choices = cache.get(folderId);
      if (!choices) {
        const others = editable.filter((choice) => choice.id !== folderId);
        choices = others.length > 0 ? others : NO_CHOICES;
        cache.set(folderId, choices);
      }
      return choices;
    };
  }, [folders]);

  const go = (next: Place) => {
    setStatus(null);
    setChosen(next);
  };

  const moveAll = async (targets: readonly CardRow[], folderId: string): Promise<boolean> => {
    const moved = await run(async () => {
      for (const row of targets) await callCore("itemMove", { id: row.id, folderId });
      return true;
    });
    // Moved codes get new ids, so the list is read again whether or not every move went through;
    // after a failure quietly, so the failure's sentence stays.
    await load(moved !== true);
    return moved === true;
  };

  // The cards get one stable object whose methods reach the latest state through a ref.
  const handlers = {
    copy: async (row: CardRow) => {
      const answer = await run(() => callCore<{ clearsIn: number }>("copy", { id: row.id, field: "totp" }));
      if (answer) setStatus(`Code for ${row.name} copied. It is cleared in ${answer.clearsIn} seconds.`);
    },
    favourite: async (row: CardRow) => {
      const favourite = !row.favourite;
      const done = await run(() => callCore("authFavourite", { id: row.id, favourite }));
      if (done === undefined) return;
      setStatus(favourite ? `${row.name} is a favourite. It shows on the Codes home page.` : `${row.name} is no longer a favourite.`);
      await load();
    },
    rename: async (row: CardRow, name: string): Promise<boolean> => {
      const done = await run(() => callCore("authRename", { id: row.id, name }));
      if (done === undefined) return false;
      setStatus(`Renamed to ${name.trim()}.`);
      await load();
      return true;
    },
    move: async (row: CardRow, folderId: string) => {
      if (await moveAll([row], folderId)) setStatus(`Moved ${row.name} to ${folderPath(folders, folderId)}.`);
    },
  };
  const latest = useRef(handlers);
  latest.current = handlers;
  const actions = useMemo<CardActions>(
    () => ({
      copy: (row) => void latest.current.copy(row),
      favourite: (row) => void latest.current.favourite(row),
      rename: (row, name) => latest.current.rename(row, name),
      move: (row, folderId) => void latest.current.move(row, folderId),
    }),
    [],
  );

  const dropOn = async (folderId: string, data: string) => {
    const ids = new Set(draggedIds(data));
    const targets = (rows ?? []).filter((row) => ids.has(row.id) && row.folderId !== folderId);
    if (targets.length === 0) return;
    if (await moveAll(targets, folderId)) {
      setStatus(`Moved ${plural(targets.length, "code")} to ${folderPath(folders, folderId)}.`);
    }
  };

  const createFolder = async (name: string): Promise<boolean> => {
    const parent = typeof place === "object" ? folders.find((folder) => folder.id === place.folder) : undefined;
    const where = parent?.canEdit ? { parentId: parent.id } : { vaultId: list?.vaultId };
    const done = await run(() => callCore("folderCreate", { name, ...where }));
    if (done === undefined) return false;
    await load();
    return true;
  };

  const empty = emptyText(rows, listed.length, place, search);
  return (
    <section aria-labelledby="codes-heading">
      <h2 id="codes-heading">Codes</h2>
      {problem !== null && (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
      {status !== null && (
        <p class="status" role="status">
          {status}
        </p>
      )}
      {!searching && (
        <CodeFolders
          place={place}
          folders={folders}
          counts={counts}
          total={rows?.length ?? 0}
          canCreate={Boolean(list?.vaultId)}
          busy={busy}
          onGo={go}
          onDrop={(folderId, data) => void dropOn(folderId, data)}
          onCreate={createFolder}
        />
      )}
      <SearchBar
        search={search}
        onSearch={setSearch}
        adding={adding}
        onToggle={() => {
          setAdding((open) => !open);
          setProblem(null);
        }}
      />
      {adding && (
        <AddPanel
          busy={busy}
          run={run}
          chosenFolder={typeof place === "object" ? place.folder : null}
          setStatus={setStatus}
          setProblem={setProblem}
          onAdded={(line, added, folderId) => {
            setStatus(line);
            if (added > 0 && !searching) setChosen({ folder: folderId });
            setAdding(false);
            void load();
          }}
        />
      )}
      {empty && <p class={empty.hint ? "auth-hint muted small" : "muted"}>{empty.text}</p>}
      {listed.length > 0 && (
        <BusyContext.Provider value={busyFlag}>
          <CodeCards rows={listed} live={live} moveTo={choicesByFolder} actions={actions} />
        </BusyContext.Provider>
      )}
    </section>
  );
}
