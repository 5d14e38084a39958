// The quick-search window.
export { QuickSearch } from "./QuickSearch";
export { quickWindow, type QuickOpen, type QuickWindow } from "./quick-window";
export { createAskMain, type AskMain, type QuickPort } from "./ask-main";
