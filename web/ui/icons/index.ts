export { FolderIcon } from "./FolderIcon";
export { FolderPlusIcon } from "./FolderPlusIcon";
export { folderOutline, iconProps } from "./icon-props";
export { PlusIcon } from "./PlusIcon";
export { SettingsIcon } from "./SettingsIcon";
