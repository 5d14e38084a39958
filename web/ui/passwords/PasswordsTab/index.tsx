// The unlocked window's first tab: the logins of the "Passwords" vault, browsed by list, searched,
// opened beside the results, moved by dragging selected rows onto list tiles, and added to.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { Breadcrumb, type DropHandlers, FolderTiles } from "../../browse";
import type { PasswordsTabProps, View } from "../../frame/screen-props";
import { DocumentsView } from "../../frame/screens";
import { useSaid } from "../../frame/use-said";
import { PlusIcon } from "../../icons";
import { useCallCore } from "../../seam";
import { DetailPane } from "../DetailPane";
import { type Detail, detailOfView } from "../detail";
import { ITEMS_DRAG_TYPE, draggedIds, idsToMove, movedSentence } from "../model/drop";
import { browseIndex, keptAgain } from "../model/kept-data";
import { ALL, HOME, type Place, currentList, resultsHeading, resultsOf, searchKeyOf, tilesOf, trailOf } from "../model/places";
import { NO_SELECTION, type Selection, clickRow, dragStart } from "../model/selection";
import { NewListForm } from "../NewListForm";
import { ResultRows, type RowHandlers } from "../ResultRows";
import type { BrowseAnswer, BrowseFolder } from "../types";

export function PasswordsTab({ busy, run, openItem }: PasswordsTabProps) {
  const callCore = useCallCore();
  const [data, setData] = useState<BrowseAnswer | null>(null);
  const [place, setPlace] = useState<Place>(HOME);
  const [query, setQuery] = useState("");
  const [detail, setDetail] = useState<Detail>(null);
  const { said, setSaid, copied } = useSaid();
  const [creating, setCreating] = useState(false);
  const [newName, setNewName] = useState("");
  const [selection, setSelection] = useState<Selection>(NO_SELECTION);
  const [over, setOver] = useState<string | null>(null);
  const [syncCount, setSyncCount] = useState(0);
  // The row an "open-item" request opened, until the results have scrolled it into view.
  const [reveal, setReveal] = useState<string | null>(null);
  // Raised to load again when nothing else in the pane changes.
  const [reloads, setReloads] = useState(0);
  const handledAt = useRef<number | null>(null);
  const search = useRef<HTMLInputElement>(null);

  const loadQuietly = useCallback(() => {
    void callCore<BrowseAnswer>("browse").then((answer) => setData((kept) => keptAgain(kept, answer)), () => undefined);
  }, [callCore]);

  // Loads are numbered: only the newest one's answer is kept.
  const loads = useRef(0);
  const load = useCallback(() => {
    const number = ++loads.current;
    void run(() => callCore<BrowseAnswer>("browse")).then((answer) => {
      if (number === loads.current && answer) setData((kept) => keptAgain(kept, answer));
    });
  }, [run, callCore]);
  useEffect(() => () => void ++loads.current, []);

  // The tab loads when it opens, whenever the detail pane changes, and when asked to. When an item
  // is opened, that load waits until the item is shown, so the item's own answer goes first.
  const loadWhenShown = useRef(false);
  const shownDetail = useRef<Detail | undefined>(undefined);
  useEffect(() => {
    const opened = detail !== shownDetail.current && detail?.view === "item";
    shownDetail.current = detail;
    loadWhenShown.current = opened;
    if (!opened) load();
  }, [detail, reloads]);
  const onItemSettled = useCallback(
    (shown: boolean) => {
      if (!loadWhenShown.current) return;
      loadWhenShown.current = false;
      // After a failed item the problem line keeps its sentence, so that load does not go through `run`.
      if (shown) load();
      else loadQuietly();
    },
    [load, loadQuietly],
  );

  useEffect(() => {
    search.current?.focus();
    let live = true;
    callCore("sync").then(
      () => {
        if (!live) return;
        setSyncCount((count) => count + 1);
        setReloads((count) => count + 1);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!openItem || !data || openItem.at === handledAt.current) return;
    handledAt.current = openItem.at;
    setPlace(ALL);
    setQuery("");
    setSelection({ selected: new Set([openItem.id]), anchor: openItem.id });
    setDetail({ view: "item", id: openItem.id });
    setReveal(openItem.id);
  }, [openItem, data !== null]);

  const index = useMemo(() => (data ? browseIndex(data) : null), [data]);
  const key = searchKeyOf(query);
  const results = useMemo(() => (index ? resultsOf(index, place, key) : []), [index, place, key]);
  const current = index ? currentList(index, place) : null;

  // The row handlers stay the same object so memoised rows are not repainted for their sake.
  const latest = useRef({ selection, results });
  latest.current = { selection, results };
  const handlers = useMemo<RowHandlers>(
    () => ({
      onClick(id, event) {
        setSaid(null);
        const { selection: now, results: shown } = latest.current;
        const outcome = clickRow(now, id, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey }, shown);
        setSelection(outcome.selection);
        setDetail(outcome.open ? { view: "item", id: outcome.open } : null);
      },
      onDragStart(id, event) {
        const started = dragStart(latest.current.selection, id);
        setSelection(started.selection);
        event.dataTransfer?.setData(ITEMS_DRAG_TYPE, JSON.stringify(started.ids));
        if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
      },
    }),
    [setSaid],
  );

  if (!index || !data) return <p class="muted">Loading…</p>;

  const goTo = (id: string) => {
    setPlace(id);
    setDetail(null);
  };

  async function moveTo(target: BrowseFolder, ids: string[]) {
    const moving = idsToMove(ids, data!.items, target.id);
    if (moving.length === 0) return;
    const moved = await run(async () => {
      for (const id of moving) await callCore("itemMove", { id, folderId: target.id });
      return true;
    });
    // Moved items get new ids, so the selection goes either way; after a failure the problem line
    // keeps its sentence, so that reload does not go through `run`.
    setSelection(NO_SELECTION);
    if (!moved) {
      loadQuietly();
      return;
    }
    setSaid(movedSentence(moving.length, index!.byId.get(target.id)?.path));
    setDetail(null);
    setReloads((count) => count + 1);
  }

  const drop = (id: string): DropHandlers | undefined => {
    const target = index.byId.get(id);
    if (!target?.canEdit) return undefined;
    return {
      onDragOver: (event) => {
        if (!event.dataTransfer?.types.includes(ITEMS_DRAG_TYPE)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        setOver(id);
      },
      onDragLeave: () => setOver((marked) => (marked === id ? null : marked)),
      onDrop: (event) => {
        event.preventDefault();
        setOver(null);
        void moveTo(target, draggedIds(event.dataTransfer?.getData(ITEMS_DRAG_TYPE) ?? ""));
      },
    };
  };

  async function createList() {
    const parentId = current?.canEdit ? current.id : undefined;
    const made = await run(() => callCore("folderCreate", parentId ? { name: newName, parentId } : { name: newName }));
    if (made === undefined) return;
    setNewName("");
    setCreating(false);
    setReloads((count) => count + 1);
  }

  const setView = (view: View) => {
    if (view.name === "list") setSaid(null);
    setDetail((shown) => detailOfView(view, shown));
  };

  const inFileFolder = current?.kind === "folder" && data.canDocuments;
  const addTitle = current ? `New list inside ${current.name}` : "New list";

  return (
    <div class="browse">
      <div>
        <section aria-label="Lists">
          <Breadcrumb
            trail={trailOf(index, place)}
            onGo={goTo}
            actions={creating ? [] : [{ label: "New list", title: addTitle, onClick: () => setCreating(true) }]}
          />
          <FolderTiles
            folders={tilesOf(index, place)}
            onOpen={goTo}
            count={(id) => (id === ALL ? data.items.length : index.count(id))}
            drop={drop}
            over={over}
          />
          {creating && (
            <NewListForm name={newName} setName={setNewName} busy={busy} onCreate={() => void createList()} onCancel={() => setCreating(false)} />
          )}
        </section>
        {inFileFolder && current ? (
          <DocumentsView key={current.id} folder={current} busy={busy} run={run} />
        ) : (
          <section aria-label="Passwords">
            <div class="toolbar">
              <input
                ref={search}
                type="search"
                placeholder="Search passwords"
                aria-label="Search"
                value={query}
                onInput={(event) => setQuery(event.currentTarget.value)}
              />
              <button type="button" onClick={() => setDetail({ view: "edit", id: null, folderId: current?.canEdit ? current.id : null })}>
                <PlusIcon />
                New login
              </button>
            </div>
            {said && <p class="status small">{said}</p>}
            {!data.online && <p class="notice small">Offline: showing what this browser has.</p>}
            {(place !== HOME || key !== "") && (
              <h2>
                {resultsHeading(index, place)} <span class="count">{results.length}</span>
              </h2>
            )}
            {place === HOME && key === "" ? (
              <p class="muted">Search above, or open All or a list.</p>
            ) : results.length === 0 ? (
              <p class="muted">{key !== "" ? "Nothing matches." : "No passwords here yet."}</p>
            ) : (
              <ResultRows
                rows={results}
                isOn={(id) => selection.selected.has(id) || (detail !== null && detail.id === id)}
                showList={current === null}
                handlers={handlers}
                reveal={reveal}
                onRevealed={() => setReveal(null)}
              />
            )}
          </section>
        )}
      </div>
      <DetailPane
        detail={detail}
        busy={busy}
        run={run}
        setView={setView}
        said={said}
        setSaid={setSaid}
        copied={copied}
        selectedCount={selection.selected.size}
        inFileFolder={inFileFolder}
        syncCount={syncCount}
        onItemSettled={onItemSettled}
      />
    </div>
  );
}
