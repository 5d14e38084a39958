export { Breadcrumb, type BreadcrumbProps, type Crumb, type CrumbAction } from "./Breadcrumb";
export { FolderTiles, type DropHandlers, type FolderTile, type FolderTilesProps } from "./FolderTiles";
