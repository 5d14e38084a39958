// The version rule as pure steps over a document's value: which file is current, which earlier
// files it keeps (newest first, at most keep - 1) and which files a change lets go.
import { isoTime, type AnyItemValue, type Attachment, type AttachmentVersion } from "../../items";

export interface VersionChange {
  value: AnyItemValue;
  /** File ids the change lets go: delete them once the write that drops them succeeded. */
  evicted: string[];
}

const nowIso = (): string => isoTime(Date.now());

function cut(list: readonly AttachmentVersion[], keep: number): { kept: AttachmentVersion[]; evicted: string[] } {
  const room = Math.max(0, keep - 1);
  return { kept: list.slice(0, room), evicted: list.slice(room).map((v) => v.fileId) };
}

function asVersion(file: Attachment, savedAt: string): AttachmentVersion {
  return { fileId: file.fileId, name: file.name, type: file.type, size: file.size, savedAt };
}

function asAttachment(version: AttachmentVersion): Attachment {
  return { fileId: version.fileId, name: version.name, type: version.type, size: version.size };
}

// The value with new attachments and versions; an empty version list is left out.
function withFiles(value: AnyItemValue, attachments: Attachment[], versions: AttachmentVersion[]): AnyItemValue {
  const next: AnyItemValue = { ...value, attachments };
  if (versions.length > 0) next.versions = versions;
  else delete next.versions;
  return next;
}

export function withNewVersion(value: AnyItemValue, attachment: Attachment, keep: number, time: string = nowIso()): VersionChange {
  const [current, ...others] = value.attachments;
  const list = [...(current ? [asVersion(current, time)] : []), ...(value.versions ?? [])];
  const { kept, evicted } = cut(list, keep);
  return { value: withFiles(value, [attachment, ...others], kept), evicted };
}

export function withRestoredVersion(value: AnyItemValue, fileId: string, keep: number, time: string = nowIso()): VersionChange {
  const versions = value.versions ?? [];
  const restored = versions.find((v) => v.fileId === fileId);
  const [current, ...others] = value.attachments;
  if (!restored || !current) return { value, evicted: [] };
  const list = [asVersion(current, time), ...versions.filter((v) => v !== restored)];
  const { kept, evicted } = cut(list, keep);
  return { value: withFiles(value, [asAttachment(restored), ...others], kept), evicted };
}

export function withoutVersion(value: AnyItemValue, fileId: string): VersionChange {
  const versions = value.versions ?? [];
  const there = versions.some((v) => v.fileId === fileId);
  return {
    value: withFiles(value, value.attachments, versions.filter((v) => v.fileId !== fileId)),
    evicted: there ? [fileId] : [],
  };
}

export function trimVersions(value: AnyItemValue, keep: number): VersionChange {
  const { kept, evicted } = cut(value.versions ?? [], keep);
  return { value: withFiles(value, value.attachments, kept), evicted };
}
