import { folderOutline, iconProps } from "../icon-props";

export function FolderPlusIcon() {
  return (
    <svg {...iconProps}>
      <path d={folderOutline} />
      <path d="M12 11.5v5M9.5 14h5" />
    </svg>
  );
}
