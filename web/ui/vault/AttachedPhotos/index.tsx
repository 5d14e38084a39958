// The photos attached to a record as square tiles; a tile opens the photo across the window.
import { useEffect, useState } from "preact/hooks";
import { useCallCore } from "../../seam";
import type { Attachment, RecordFile } from "../model/types";

const PHOTO_TYPES: readonly string[] = ["image/jpeg", "image/png", "image/gif", "image/webp"];

export function isPhoto(attachment: Pick<Attachment, "type">): boolean {
  return PHOTO_TYPES.includes(attachment.type);
}

export interface AttachedPhotosProps {
  id: string;
  attachments: readonly Attachment[];
}

export function AttachedPhotos({ id, attachments }: AttachedPhotosProps) {
  const callCore = useCallCore();
  const photos = attachments.filter(isPhoto);
  const [sources, setSources] = useState<ReadonlyMap<string, string>>(new Map());
  const [big, setBig] = useState<Attachment | null>(null);
  const fileIds = photos.map((photo) => photo.fileId).join("\n");

  useEffect(() => {
    let live = true;
    setSources(new Map());
    for (const photo of photos) {
      // Outside `run`: a photo that cannot be read keeps saying "Loading…".
      callCore<RecordFile>("vaultFile", { id, fileId: photo.fileId }).then(
        (file) => {
          if (!live) return;
          const source = `data:${photo.type};base64,${file.data}`;
          setSources((was) => new Map(was).set(photo.fileId, source));
        },
        () => undefined,
      );
    }
    return () => {
      live = false;
    };
  }, [id, fileIds]);

  if (photos.length === 0) return null;
  const bigSource = big ? sources.get(big.fileId) : undefined;
  return (
    <>
      <div role="group" aria-label="Attached photos" class="att-pics">
        {photos.map((photo) => {
          const source = sources.get(photo.fileId);
          return (
            <button key={photo.fileId} type="button" class="att-pic" aria-label={`View ${photo.name}`} onClick={() => setBig(photo)}>
              {source ? <img src={source} alt="" /> : <span class="small muted">Loading…</span>}
            </button>
          );
        })}
      </div>
      {big && (
        <div class="att-big" role="dialog" aria-modal="true" aria-label={big.name} onClick={() => setBig(null)}>
          {bigSource ? <img src={bigSource} alt="" /> : <p class="muted">Loading…</p>}
          <button type="button" onClick={() => setBig(null)}>
            Close
          </button>
        </div>
      )}
    </>
  );
}
