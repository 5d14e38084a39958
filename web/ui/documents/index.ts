// The documents view of a file folder and its helpers.
export { DocumentsView } from "./DocumentsView";
export { extensionOf, isOfficeFile, officeExtensions } from "./office-extensions";
export { sizeText } from "./size-text";
