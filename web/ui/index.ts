// The screens of both windows and what they share: the frame, the texts, the icons and widgets.
export * from "./account";
export * from "./browse";
export * from "./controls";
export * from "./frame";
export * from "./icons";
export * from "./passwords";
export * from "./quick";
export * from "./seam";
export * from "./settings";
export * from "./texts";
export * from "./vault";
export * from "./extension";
