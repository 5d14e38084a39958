import { folderOutline, iconProps } from "../icon-props";

export function FolderIcon() {
  return (
    <svg {...iconProps}>
      <path d={folderOutline} />
    </svg>
  );
}
