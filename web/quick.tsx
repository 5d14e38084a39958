// The quick page holds no core and no cryptography: it asks the main window for everything, so it
// never loads libsodium.
import "./quick.css";
import { render } from "preact";
import { PRODUCT_NAME } from "./identity";

// Entry of the quick-search window.
const root = document.getElementById("root");
if (root) render(<main>{PRODUCT_NAME} quick search</main>, root);
