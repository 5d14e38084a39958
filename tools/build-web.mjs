// Bundles the program's pages into web/dist. The native build embeds this folder as it stands
// (cmake/embedded_assets.cmake), so it must hold exactly the files the pages load.
import { join } from "node:path";
import { buildPages, web } from "./pages-build.mjs";

await buildPages({
  entries: { main: join(web, "main.tsx"), quick: join(web, "quick.tsx") },
  outDir: join(web, "dist"),
  production: process.env.CORVANITH_DEV !== "1",
});
