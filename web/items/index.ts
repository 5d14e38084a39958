// Items, record templates, site rules, one-time codes and the generator: pure functions and
// constant tables used by the vault client, the core and the screens.
export * from "./model/index";
export * from "./sites/index";
export * from "./codes/index";
export * from "./generator/index";
