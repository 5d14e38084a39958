// Both pages load the key-derivation worker module, so it lands in the shared script that doubles as
// the worker's entry (no extra script file).
import "./crypto/kdf-worker";
import "./main.css";
import { render } from "preact";
import { PRODUCT_NAME } from "./identity";

// Entry of the main window. The screens replace this placeholder as they are built.
const root = document.getElementById("root");
if (root) render(<main>{PRODUCT_NAME}</main>, root);
