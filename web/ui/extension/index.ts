export { ExtensionKeyDialog, type ExtensionKeyDialogProps, type ExtensionKeyQuestion } from "./ExtensionKeyDialog";
export { dialogAsker } from "./dialog-asker";
