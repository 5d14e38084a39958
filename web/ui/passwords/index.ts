// The Passwords tab and the screens of its detail pane.
export { PasswordsTab } from "./PasswordsTab";
export { ItemView } from "./ItemView";
export { ItemEdit } from "./ItemEdit";
export { SendToDevice } from "./SendToDevice";
export { ListPicker, type ListPickerProps, type MadeList } from "./ListPicker";
export { ListTree, type ListTreeProps } from "./ListTree";
export { listTreeOf, type ListTreeShape, type TreeRow } from "./list-tree-of";
export { ITEMS_DRAG_TYPE } from "./model/drop";
