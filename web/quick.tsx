// The quick page holds no core and no cryptography: it asks the main window for everything, so it
// never loads libsodium.
import "./quick.css";
import { render } from "preact";
import { shell } from "./shell";
import { QuickSearch, quickWindow } from "./ui";

// Entry of the quick-search window.
const root = document.getElementById("root");
if (root) render(<QuickSearch quick={quickWindow(shell)} />, root);
