export { Breadcrumb, type BreadcrumbProps, type Crumb, type CrumbAction } from "./Breadcrumb";
export { FolderTiles, type DropHandlers, type FolderTile, type FolderTilesProps } from "./FolderTiles";
export { type ListPlace, type RowSpan, type WindowedRows, rowSpan, spanAround, useWindowedRows } from "./windowed-rows";
