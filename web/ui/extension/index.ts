export { ExtensionKeyDialog, type ExtensionKeyDialogProps } from "./ExtensionKeyDialog";
export { dialogAsker } from "./dialog-asker";
