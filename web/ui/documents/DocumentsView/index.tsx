// The documents of a file folder: upload by picker or drop, open (in the default program or in
// Plumewick), put edited copies back, versions, keep, rename and delete.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import type { DocumentListing, DocumentRow, OpenAnswer } from "../../../documents";
import { codeOf } from "../../frame/run";
import type { DocumentsViewProps } from "../../frame/screen-props";
import { PlusIcon } from "../../icons";
import { useCallCore } from "../../seam";
import { ChangeQuestion } from "../ChangeQuestion";
import type { DocumentActions, OpenProgram } from "../document-actions";
import { keptSentence, lowerKeepQuestion, openFailedSentence, uploadedSentence } from "../document-texts";
import { DocumentEntry } from "../DocumentEntry";
import { changedCopyToAsk, unchangedCopyToWatch } from "../edited-copies";
import { KeepLine } from "../KeepLine";
import { RenameForm } from "../RenameForm";
import { type EditedCopy, useCopyWatch } from "../use-copy-watch";

interface Saved {
  name: string;
  savedTo: string;
}

const hasFiles = (event: DragEvent): boolean => event.dataTransfer?.types.includes("Files") === true;

export function DocumentsView({ folder, busy, run }: DocumentsViewProps) {
  const callCore = useCallCore();
  const [listing, setListing] = useState<DocumentListing | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [rename, setRename] = useState<{ id: string; name: string } | null>(null);
  const [over, setOver] = useState(false);
  const [unfolded, setUnfolded] = useState<string | null>(null);
  const [opening, setOpening] = useState<string | null>(null);
  const [question, setQuestion] = useState<EditedCopy | null>(null);
  const [plumewick, setPlumewick] = useState(false);
  // Set at once, so a second press before the view redraws cannot start a second open.
  const openingNow = useRef(false);
  // Copies answered in this view ("Not now" or discarded); the core asks again in a later view.
  const answered = useRef(new Set<string>());
  const shownFolder = useRef(folder.id);
  shownFolder.current = folder.id;
  const picker = useRef<HTMLInputElement>(null);
  const folderId = folder.id;
  const canChange = folder.canEdit && listing?.canEdit !== false;

  const copyWatch = useCopyWatch(setQuestion);

  const take = (answer: DocumentListing) => {
    if (shownFolder.current !== folderId) return;
    setListing(answer);
    const edits = answer.edits ?? [];
    setQuestion((shown) => shown ?? changedCopyToAsk(edits, answered.current));
    const waiting = unchangedCopyToWatch(edits);
    if (waiting && !copyWatch.watching()) copyWatch.watch(waiting);
  };

  const load = async () => {
    const answer = await run(() => callCore<DocumentListing>("docList", { folderId }));
    if (answer) take(answer);
  };

  // After a failure, so the failure's sentence stays in the problem line.
  const loadQuietly = () => void callCore<DocumentListing>("docList", { folderId }).then(take, () => undefined);

  useEffect(() => {
    setListing(null);
    setStatus(null);
    setRename(null);
    setUnfolded(null);
    setQuestion(null);
    answered.current = new Set();
    void load();
  }, [folderId]);

  useEffect(() => {
    let live = true;
    callCore<{ plumewick?: unknown }>("docApps").then(
      (answer) => live && setPlumewick(answer.plumewick === true),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [callCore]);

  const upload = async (files: readonly File[]) => {
    let sent = 0;
    const done = await run(async () => {
      for (const file of files) {
        setStatus(`Uploading ${file.name}…`);
        await callCore("docUpload", { folderId, file });
        sent += 1;
      }
      setStatus(uploadedSentence(files.length));
      return true;
    });
    if (done) await load();
    else if (sent > 0) loadQuietly();
  };

  const open = async (doc: DocumentRow, program: OpenProgram) => {
    if (openingNow.current) return;
    openingNow.current = true;
    setOpening(doc.id);
    setStatus(`Opening ${doc.name}…`);
    try {
      const answer = await callCore<OpenAnswer>("docOpen", { id: doc.id, using: program });
      if (answer.changed && answer.path) {
        setStatus(null);
        setQuestion({ id: doc.id, name: doc.name, path: answer.path, kind: "copy" });
      } else if (answer.app === "plumewick") {
        setStatus(`${doc.name} was closed without changes.`);
      } else {
        setStatus(`${doc.name} is open in your default app. If you save changes there you will be asked to put them back.`);
        if (answer.path) copyWatch.watch({ id: doc.id, name: doc.name, path: answer.path, kind: "copy" });
      }
    } catch (error) {
      setStatus(openFailedSentence(codeOf(error), doc.name));
    } finally {
      openingNow.current = false;
      setOpening(null);
    }
  };

  // Runs one change of the folder; on success shows its sentence (when it has one) and reads the folder again.
  const change = async (action: () => Promise<unknown>, sentence: string | null): Promise<boolean> => {
    const done = await run(async () => {
      await action();
      return true;
    });
    if (!done) return false;
    if (sentence !== null) setStatus(sentence);
    await load();
    return true;
  };

  const actions: DocumentActions = {
    open: (doc, program) => void open(doc, program),
    download: async (doc) => {
      const saved = await run(() => callCore<Saved>("docDownload", { id: doc.id }));
      if (!saved) return;
      setStatus(`Saved to ${saved.savedTo}. If you change it there you will be asked to put it back.`);
      copyWatch.watch({ id: doc.id, name: doc.name, path: saved.savedTo, kind: "download" });
    },
    newVersion: (doc, file) =>
      void change(() => callCore("docNewVersion", { id: doc.id, file }), `Saved a new version of ${doc.name}.`),
    startRename: (doc) => setRename({ id: doc.id, name: doc.name }),
    remove: (doc) => {
      if (window.confirm(`Delete ${doc.name}?`)) void change(() => callCore("docRemove", { id: doc.id }), null);
    },
    toggleVersions: (doc) => setUnfolded((id) => (id === doc.id ? null : doc.id)),
    versionDownload: async (doc, fileId) => {
      const saved = await run(() => callCore<Saved>("docVersionDownload", { id: doc.id, fileId }));
      if (saved) setStatus(`Saved to ${saved.savedTo}`);
    },
    restore: (doc, fileId) =>
      void change(() => callCore("docRestore", { id: doc.id, fileId }), `Restored an earlier version of ${doc.name}.`),
    versionRemove: (doc, fileId) => {
      if (window.confirm("Delete this version for good?")) void change(() => callCore("docVersionRemove", { id: doc.id, fileId }), null);
    },
  };

  const saveRename = async () => {
    if (!rename) return;
    const { id, name } = rename;
    const done = await run(() => callCore("docRename", { id, name }));
    if (done === undefined) return;
    setRename(null);
    await load();
  };

  const chooseKeep = async (keep: number): Promise<boolean> => {
    const now = listing?.keep;
    if (now === undefined || keep === now) return false;
    if (keep < now && !window.confirm(lowerKeepQuestion(keep))) return false;
    const answer = await run(() => callCore<{ keep: number; deleted: number }>("docSetKeep", { folderId, keep }));
    if (!answer) return false;
    setStatus(keptSentence(answer.keep, answer.deleted));
    await load();
    return true;
  };

  const settle = (copy: EditedCopy) => {
    answered.current.add(copy.path);
    setQuestion(changedCopyToAsk(listing?.edits ?? [], answered.current));
  };

  const saveChanges = async (copy: EditedCopy) => {
    const done = await run(() => callCore("docKeepEdit", { id: copy.id, path: copy.path }));
    if (done === undefined) return;
    setQuestion((shown) => (shown?.path === copy.path ? null : shown));
    setStatus(`Saved your changes to ${copy.name}.`);
    await load();
  };

  const discardChanges = (copy: EditedCopy) => {
    if (!window.confirm(`Discard your changes to ${copy.name}?`)) return;
    void callCore("docDropEdit", { path: copy.path }).catch(() => undefined);
    settle(copy);
  };

  const endDrag = useCallback((event: DragEvent) => {
    const into = event.relatedTarget;
    if (into instanceof Node && (event.currentTarget as Node).contains(into)) return;
    setOver(false);
  }, []);

  const acceptDrag = (event: DragEvent) => {
    if (!canChange || !hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    setOver(true);
  };

  const docs = listing?.docs ?? [];
  return (
    <section
      aria-label="Documents"
      class={over ? "results docs over" : "results docs"}
      onDragEnter={acceptDrag}
      onDragOver={acceptDrag}
      onDragLeave={endDrag}
      onDrop={(event) => {
        setOver(false);
        if (!canChange || !hasFiles(event)) return;
        event.preventDefault();
        const files = [...(event.dataTransfer?.files ?? [])];
        if (files.length > 0) void upload(files);
      }}
    >
      <div class="toolbar">
        <input
          ref={picker}
          type="file"
          multiple
          class="picker"
          aria-label="Choose files"
          onChange={(event) => {
            const input = event.currentTarget;
            const files = [...(input.files ?? [])];
            input.value = "";
            if (files.length > 0) void upload(files);
          }}
        />
        {canChange && (
          <button type="button" disabled={busy} onClick={() => picker.current?.click()}>
            <PlusIcon />
            Upload files
          </button>
        )}
      </div>
      <p class="status small" role="status">
        {status ?? ""}
      </p>
      {question && (
        <ChangeQuestion
          copy={question}
          busy={busy}
          onSave={() => void saveChanges(question)}
          onLater={() => settle(question)}
          onDiscard={() => discardChanges(question)}
        />
      )}
      <h2>
        {folder.path} <span class="count">{docs.length}</span>
      </h2>
      {listing && <KeepLine keep={listing.keep} canChange={canChange} busy={busy} onChoose={chooseKeep} />}
      {listing && docs.length === 0 && (
        <p class="muted">{canChange ? "No files here yet. Upload some, or drop them on this page." : "No files here."}</p>
      )}
      {docs.length > 0 && (
        <ul class="items cards docs-list">
          {docs.map((doc) =>
            rename?.id === doc.id ? (
              <li key={doc.id}>
                <RenameForm
                  name={rename.name}
                  setName={(name) => setRename({ id: doc.id, name })}
                  busy={busy}
                  onSave={() => void saveRename()}
                  onCancel={() => setRename(null)}
                />
              </li>
            ) : (
              <DocumentEntry
                key={doc.id}
                doc={doc}
                canChange={canChange}
                busy={busy}
                opening={opening !== null}
                plumewick={plumewick}
                unfolded={unfolded === doc.id}
                actions={actions}
              />
            ),
          )}
        </ul>
      )}
    </section>
  );
}
