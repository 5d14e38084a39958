// Both pages load the key-derivation worker module, so it lands in the shared script that doubles as
// the worker's entry (no extra script file).
import "./crypto/kdf-worker";
import "./quick.css";
import { render } from "preact";
import { shell } from "./shell";
import { QuickSearch, quickWindow } from "./ui";

// Entry of the quick-search window.
const root = document.getElementById("root");
if (root) render(<QuickSearch quick={quickWindow(shell)} />, root);
